// vro graph settings run by the real vro on real files: the same checks and
// write-back as the graph settings dialog.
#include "cli_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using nlohmann::json;
using vro::test::RunVro;

namespace {

// Each test gets its own temp folder holding in.vxrf, a generated recording of 2 channels and 400
// samples. out.vxrf is only a path that exists once a test writes it, and TearDown deletes the
// whole folder either way.
struct VroGraphSettings : ::testing::Test {
    std::string dir = vro::test::CliTempFolder();
    std::string in = dir + "/in.vxrf";
    std::string out = dir + "/out.vxrf";
    void SetUp() override
    {
        // An ASSERT inside SetUp stops the test before its body, so no test runs against a missing
        // input.
        const auto r = RunVro({"generate", in, "--channels", "2", "--samples", "400"});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Reads a whole file in binary so that a refused run can be checked to leave the input byte
    // for byte unchanged.
    std::string Bytes(const std::string& file)
    {
        std::ifstream f(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

} // namespace

TEST_F(VroGraphSettings, FieldsOfBothPagesAreWrittenBack)
{
    // Channel fields take an "index.Field" key, while the general page takes a bare field name, so
    // both pages are set in one run. --json prints the resulting settings, and LeftYAxis is set
    // here but not checked.
    const auto r = RunVro({"graph", "settings", in, out, "--set", "1.CustomName=Outlet", "--set", "1.ColorIndex=7",
                           "--set", "0.Style=2", "--set", "RightYAxis=2", "--set", "LeftYAxis=1", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const json j = json::parse(r.Out);
    EXPECT_EQ(j["Channels"][1]["CustomName"], "Outlet");
    EXPECT_EQ(j["Channels"][1]["ColorIndex"], 7);
    EXPECT_EQ(j["Channels"][0]["Style"], 2);
    EXPECT_EQ(j["General"]["RightYAxis"], 2);
    // Read back from the written file.
    const auto again = RunVro({"graph", "settings", out, "--json"});
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(json::parse(again.Out), j);
}

TEST_F(VroGraphSettings, RefusalsNameTheFieldAndWriteNothing)
{
    // Snapshot of the input, compared at the end after five refused runs, none of which name an
    // output file.
    const std::string before = Bytes(in);
    auto r = RunVro({"graph", "settings", in, "--set", "0.FullLoRange=abc"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("0.FullLoRange: "), std::string::npos) << r.Err;
    // Hiding both channels of a two-channel recording is refused as a whole, with this exact
    // numbered message.
    r = RunVro({"graph", "settings", in, "--set", "0.Visible=0", "--set", "1.Visible=0"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "213: At least one channel has to be visible.\n");
    r = RunVro({"graph", "settings", in, "--set", "TimeCurrentHiRange=soon"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("TimeCurrentHiRange: "), std::string::npos) << r.Err;
    // An unknown field name, like the 0xff byte below, exits with 2 rather than the 1 of a value
    // refused by the checks.
    r = RunVro({"graph", "settings", in, "--set", "0.Colour=3"});
    EXPECT_EQ(r.Status, 2);
    r = RunVro({"graph", "settings", in, "--set", "0.Comment=\xff"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(Bytes(in), before);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(VroGraphSettings, FullRangeLimits)
{
    // 999999995 in raw units at the channel's decimals would put the low
    // above the high's lower bound: the low is limited first.
    auto r = RunVro({"graph", "settings", in, "--set", "0.FullLoRange=0", "--set", "0.FullHiRange=0", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    json j = json::parse(r.Out);
    EXPECT_EQ(j["Channels"][0]["FullLoRange"], 0);
    EXPECT_EQ(j["Channels"][0]["FullHiRange"], 10);
}

TEST_F(VroGraphSettings, OverlayBuildsAtTheSliderPositionOrRefuses)
{
    const std::string second = dir + "/second.vxrf";
    ASSERT_EQ(RunVro({"generate", second, "--channels", "3", "--samples", "300"}).Status, 0);
    // The range runs from minus the second file's 300 samples to the first file's 400. A slider
    // extent of 399 gives a small step of 400 div 399 = 1. The channel count 5 is 2 + 3, and
    // Position is 0 when none is given.
    auto r = RunVro({"overlay", in, second, out, "--extent", "399,99", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    json j = json::parse(r.Out);
    EXPECT_EQ(j["RangeLow"], -300);
    EXPECT_EQ(j["RangeHigh"], 400);
    EXPECT_EQ(j["SmallStep"], 1); // 400 div 399
    EXPECT_EQ(j["LargeStep"], 40);
    EXPECT_EQ(j["Position"], 0);
    EXPECT_EQ(j["ChannelCount"], 5);
    // info on the written file confirms that out really holds the merged 5 channels.
    const auto info = json::parse(RunVro({"info", out, "--json"}).Out);
    EXPECT_EQ(info["ChannelCount"], 5);
    r = RunVro({"overlay", in, second, out, "--position", "-50", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(json::parse(r.Out)["Position"], -50);
    // An event log cannot be overlaid; a second recording of another rate is no candidate.
    const std::string log = dir + "/log.vxrf";
    ASSERT_EQ(RunVro({"generate", log, "--type", "2", "--samples", "100"}).Status, 0);
    // Refusals are told apart by their number prefix: the log as the first file gives 349, the log
    // as the second gives 351.
    r = RunVro({"overlay", log, second, dir + "/x.vxrf"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.substr(0, 5), "349: ");
    r = RunVro({"overlay", in, log, dir + "/x.vxrf"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.substr(0, 5), "351: ");
    // Neither refused overlay creates its output file.
    EXPECT_FALSE(fs::exists(dir + "/x.vxrf"));
}
