// vro firmware ... and vro device firmware ... as a user runs them, against
// vro simulate over a pseudo-terminal: exit codes, JSON, and the failures a
// user meets (another recorder's file, a damaged file, a pulled plug, a bad
// flash cell, Ctrl-C), each followed by an update that succeeds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/vroprocess.h"

#include <filesystem>
#include <fstream>
#include <string>

using vro::test::kVro;
using vro::test::RunVroLine;
using vro::test::TSimulateProcess;
using json = nlohmann::json;

namespace {

// A per-test folder in the temp directory, named with process id and test name, and removed with
// its contents when the test ends.
struct TFolder {
    TFolder()
    {
        path =
            std::filesystem::temp_directory_path() / ("vro-fwcli-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TFolder() { std::filesystem::remove_all(path); }
    // Returns a string rather than a path, so that dir / "name" joins straight into a command
    // line. The result is not quoted there.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Options shared by the device commands whose JSON result is parsed. The string ends in --port so
// the port can be appended directly.
constexpr const char* kFast = " --load-wait 0 --json --port ";

} // namespace

TEST(VroFirmware, MakeAndInfoWithoutARecorder)
{
    // Each test skips rather than fails when the vro program has not been built.
    if (!std::filesystem::exists(kVro))
        GTEST_SKIP() << "the vro program is not built: " << kVro;
    TFolder dir;
    // --version1 replaces the area 1 version text of the sample file, as Area1Version and
    // PathLabel show below.
    ASSERT_EQ(RunVroLine("firmware make " + dir / "s.vxupd" + " --code 02 --sample --version1 \"VRO8K-M 9.99\"").second,
              0);
    auto [out, rc] = RunVroLine("firmware info " + dir / "s.vxupd" + " --json --image0 " + dir / "a0.bin");
    ASSERT_EQ(rc, 0);
    const json j = json::parse(out);
    EXPECT_EQ(j["HardwareCode"], "02");
    EXPECT_EQ(j["HardwareVariants"], json::array({1}));
    EXPECT_EQ(j["Area0Version"], "VRO8K-S 1.08");
    EXPECT_EQ(j["Area1Version"], "VRO8K-M 9.99");
    EXPECT_EQ(j["PathLabel"], "VRO8K-M 9.99 / VRO8K-S 1.08");
    EXPECT_EQ(j["Area0Bytes"], 0x7A00);
    EXPECT_EQ(j["Area1Bytes"], 0x3E000);
    EXPECT_EQ(j["Area0Dropped"], 0);
    // 32 characters is a 16-byte MD5 digest written as hexadecimal, the kind of checksum the
    // damaged-file check below names.
    EXPECT_EQ(j["Checksum"].get<std::string>().size(), 32u);
    // --image0 exports area 0, and the file's size matches Area0Bytes, 0x7A00 = 31232.
    EXPECT_EQ(std::filesystem::file_size(dir / "a0.bin"), 0x7A00u);

    // From HEX files: a record outside area 0's window is dropped and counted.
    std::ofstream(dir / "a0.hex") << ":0400000001020304F2\n:04800000AABBCCDD6E\n:00000001FF\n";
    std::ofstream(dir / "a1.hex") << ":0400000001020304F2\n:00000001FF\n";
    ASSERT_EQ(RunVroLine("firmware make " + dir / "h.vxupd" + " --code 04 --area0 " + dir / "a0.hex" + " --area1 " +
                         dir / "a1.hex")
                  .second,
              0);
    const json h = json::parse(RunVroLine("firmware info --json " + dir / "h.vxupd").first);
    EXPECT_EQ(h["Area0Bytes"], 4);
    EXPECT_EQ(h["Area0Dropped"], 4);
    EXPECT_EQ(h["Area1Bytes"], 4);
    EXPECT_EQ(h["HardwareVariants"], json::array({3}));

    // Refusals: exit 1 with the reason on standard error.
    ASSERT_EQ(RunVroLine("firmware make " + dir / "c03.vxupd" + " --code 03 --sample").second, 0);
    auto [r03, rc03] = RunVroLine("firmware info " + dir / "c03.vxupd", true);
    EXPECT_EQ(rc03, 1);
    EXPECT_NE(r03.find("\"03\""), std::string::npos) << r03;
    std::string text;
    {
        std::ifstream in(dir / "h.vxupd", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Changing the character at offset 20 ('0' to '1', anything else to '0') damages the file, so
    // info must refuse it with an MD5 message.
    text[20] = text[20] == '0' ? '1' : '0';
    std::ofstream(dir / "bad.vxupd", std::ios::binary) << text;
    auto [rbad, rcbad] = RunVroLine("firmware info " + dir / "bad.vxupd", true);
    EXPECT_EQ(rcbad, 1);
    EXPECT_NE(rbad.find("MD5"), std::string::npos) << rbad;
    // A one-digit code is a usage error: exit status 2, and no file is created.
    EXPECT_EQ(RunVroLine("firmware make " + dir / "x.vxupd" + " --code 2 --sample").second, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.vxupd"));
}

TEST(VroFirmware, UpdateVersionsVerifyAndRead)
{
    if (!std::filesystem::exists(kVro))
        GTEST_SKIP() << "the vro program is not built: " << kVro;
    TFolder dir;
    ASSERT_EQ(RunVroLine("firmware make " + dir / "s.vxupd" + " --code 02 --sample").second, 0);
    TSimulateProcess sim({"--fw-activate-ms", "0"});
    ASSERT_FALSE(sim.port.empty());
    const std::string port = sim.port;

    // Before the update the recorder reports its factory versions, which the update replaces with
    // the sample file's.
    const json before = json::parse(RunVroLine("device firmware versions --json --port " + port).first);
    EXPECT_EQ(before["Area0Version"], "VRO8K-S 1.07");
    EXPECT_EQ(before["Area1Version"], "VRO8K-M 2.10");
    // Nothing written yet: the check finds the factory firmware.
    EXPECT_EQ(RunVroLine("device firmware verify " + dir / "s.vxupd" + kFast + port).second, 4);

    auto [out, rc] = RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + port);
    ASSERT_EQ(rc, 0) << out;
    const json j = json::parse(out);
    // A complete update reports Step 3, InfoLabel 582, no Message, both areas written in full, and
    // area 0 read back equal.
    EXPECT_EQ(j["Step"], 3);
    EXPECT_EQ(j["Markers"], json::array({"lime", "lime", "lime", "silver"}));
    EXPECT_EQ(j["InfoLabel"], 582);
    EXPECT_TRUE(j["Message"].is_null());
    EXPECT_EQ(j["PathLabel"], "VRO8K-M 2.11 / VRO8K-S 1.08");
    EXPECT_EQ(j["HardwareVariant"], 1);
    EXPECT_EQ(j["Area0Written"], 0x7A00);
    EXPECT_EQ(j["Area1Written"], 0x3E000);
    EXPECT_EQ(j["Area0Equal"], true);
    EXPECT_EQ(j["Cancelled"], false);

    // The recorder runs the new firmware.
    EXPECT_EQ(json::parse(RunVroLine("device identify --json --port " + port).first)["IdentText"], "VRO8K-M 2.11");
    const json after = json::parse(RunVroLine("device firmware versions --json --port " + port).first);
    EXPECT_EQ(after["Area1Version"], "VRO8K-M 2.11");
    EXPECT_EQ(RunVroLine("device firmware verify " + dir / "s.vxupd" + kFast + port).second, 0);
    // The text form ends with the English InfoLabel text.
    auto [plain, rcPlain] = RunVroLine("device firmware verify " + dir / "s.vxupd" + " --load-wait 0 --port " + port);
    EXPECT_EQ(rcPlain, 0);
    // rfind with position 0 is a starts-with test: the plain output must begin with this text.
    EXPECT_EQ(plain.rfind("The transferred firmware was checked successfully", 0), 0u) << plain;

    ASSERT_EQ(RunVroLine("device firmware read --area 1 " + dir / "a1.bin" + " --port " + port).second, 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "a1.bin"), 0x3E000u);
    // Area 2 is refused as a usage error, exit status 2.
    EXPECT_EQ(RunVroLine("device firmware read --area 2 " + dir / "x.bin" + " --port " + port).second, 2);
}

TEST(VroFirmware, RefusedFilesAndAnIncompleteRead)
{
    if (!std::filesystem::exists(kVro))
        GTEST_SKIP() << "the vro program is not built: " << kVro;
    TFolder dir;
    ASSERT_EQ(RunVroLine("firmware make " + dir / "s.vxupd" + " --code 02 --sample").second, 0);
    // Hardware variant 0 makes the update refuse the file before writing. The fault option cuts
    // the area 0 read below short, as its "1000 of 31232" shows.
    TSimulateProcess sim({"--hardware-variant", "0", "--faults", "R111:cut:1000"});
    ASSERT_FALSE(sim.port.empty());
    auto [out, rc] = RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + sim.port);
    EXPECT_EQ(rc, 1);
    const json j = json::parse(out);
    // A refusal before any write: Message 565, Step 0, nothing written.
    EXPECT_EQ(j["Message"], 565);
    EXPECT_EQ(j["Step"], 0);
    EXPECT_EQ(j["HardwareVariant"], 0);
    EXPECT_EQ(j["Area0Written"], 0);
    // The same refusal in text form goes to standard error and names both the file and the
    // variant.
    auto [err, rcErr] =
        RunVroLine("device firmware update " + dir / "s.vxupd" + " --load-wait 0 --port " + sim.port, true);
    EXPECT_EQ(rcErr, 1);
    EXPECT_NE(err.find("s.vxupd couldn't be loaded"), std::string::npos) << err;
    EXPECT_NE(err.find("hardware variant 0"), std::string::npos) << err;

    auto [r, rcRead] = RunVroLine("device firmware read --area 0 " + dir / "a0.bin" + " --port " + sim.port, true);
    EXPECT_EQ(rcRead, 1);
    // 31232 is 0x7A00, area 0's full size. An incomplete read leaves no a0.bin behind.
    EXPECT_NE(r.find("1000 of 31232"), std::string::npos) << r;
    EXPECT_FALSE(std::filesystem::exists(dir / "a0.bin"));
    // A missing update file fails with status 1, not the usage status 2.
    EXPECT_EQ(RunVroLine("device firmware update " + dir / "missing.vxupd" + kFast + sim.port).second, 1);
}

TEST(VroFirmware, PulledPlugAndBadCellThenAGoodUpdate)
{
    if (!std::filesystem::exists(kVro))
        GTEST_SKIP() << "the vro program is not built: " << kVro;
    TFolder dir;
    ASSERT_EQ(RunVroLine("firmware make " + dir / "s.vxupd" + " --code 02 --sample").second, 0);
    {
        // Power is lost partway into area 0. The JSON reports exit status 3, InfoLabel 568, and 20
        // * 240 = 4800 bytes of area 0 written.
        TSimulateProcess sim({"--fw-power-loss", "0:20:200", "--fw-activate-ms", "0"});
        ASSERT_FALSE(sim.port.empty());
        auto [out, rc] = RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + sim.port);
        EXPECT_EQ(rc, 3);
        const json j = json::parse(out);
        EXPECT_EQ(j["InfoLabel"], 568);
        EXPECT_EQ(j["Markers"], json::array({"lime", "red", "silver", "silver"}));
        EXPECT_EQ(j["Area0Written"], 20 * 240);
        // No read-back took place, so Area0Equal is null. The next update on the same recorder
        // still succeeds.
        EXPECT_TRUE(j["Area0Equal"].is_null());
        EXPECT_EQ(RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + sim.port).second, 0);
    }
    {
        // A cell that programs wrong on the first write only: the check
        // fails and nothing is activated, a second update succeeds.
        TSimulateProcess sim({"--fw-bad-byte", "0:100:1", "--fw-activate-ms", "0"});
        ASSERT_FALSE(sim.port.empty());
        auto [out, rc] = RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + sim.port);
        // Exit status 4 is the failed check, the same status the verify before any update gave.
        EXPECT_EQ(rc, 4);
        const json j = json::parse(out);
        EXPECT_EQ(j["InfoLabel"], 578);
        EXPECT_EQ(j["Area0Equal"], false);
        EXPECT_EQ(j["Area1Equal"], true);
        // The ident text is still the factory one; only the second, successful update changes it
        // to VRO8K-M 2.11.
        EXPECT_EQ(json::parse(RunVroLine("device identify --json --port " + sim.port).first)["IdentText"],
                  "VRO8K-M V2.10"); // nothing activated
        EXPECT_EQ(RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + sim.port).second, 0);
        EXPECT_EQ(json::parse(RunVroLine("device identify --json --port " + sim.port).first)["IdentText"],
                  "VRO8K-M 2.11");
    }
}

// Ctrl-C while area 1 is being erased: exit 130 with the cancelled text,
// then a new update of the same recorder succeeds.
TEST(VroFirmware, CtrlCDuringArea1)
{
    if (!std::filesystem::exists(kVro))
        GTEST_SKIP() << "the vro program is not built: " << kVro;
    TFolder dir;
    ASSERT_EQ(RunVroLine("firmware make " + dir / "s.vxupd" + " --code 02 --sample").second, 0);
    // --fw-erase-ms keeps area 1's erase going long enough for the signal to arrive during it.
    TSimulateProcess sim({"--fw-erase-ms", "0,3000", "--fw-activate-ms", "0"});
    ASSERT_FALSE(sim.port.empty());
    vro::test::TVroProcess run(
        {"device", "firmware", "update", dir / "s.vxupd", "--load-wait", "0", "--json", "--port", sim.port});
    // Area 0 has gone out once its progress reaches 100 %.
    ASSERT_TRUE(run.WaitForErr("transfer area 0: 100.0%")) << run.Err();
    run.Signal(SIGINT);
    const auto result = run.Finish();
    const std::string& errors = result.Err;
    const std::string& output = result.Out;
    // -1 would mean no exit status was obtained, so the test stops here before parsing the output.
    ASSERT_NE(result.Status, -1);
    EXPECT_EQ(result.Status, 130) << errors;
    // Even when cancelled, the JSON result is printed: area 0 complete, area 1 short of 0x3E000,
    // and InfoLabel 568.
    const json j = json::parse(output);
    EXPECT_EQ(j["Cancelled"], true);
    EXPECT_EQ(j["InfoLabel"], 568);
    EXPECT_EQ(j["Area0Written"], 0x7A00);
    EXPECT_LT(j["Area1Written"].get<long>(), 0x3E000);
    EXPECT_NE(errors.find("area 1:"), std::string::npos) << errors;

    // The interrupted recorder accepts a new update of the same file.
    EXPECT_EQ(RunVroLine("device firmware update " + dir / "s.vxupd" + kFast + sim.port).second, 0);
}
