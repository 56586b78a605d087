/*
 * Runs the real vro on files it generates into a fresh temp folder per test, covering generate,
 * merge, properties and options. Each test checks the exit status: 0 for success, 1 for a refused
 * or failed run, 2 for a bad command line and 130 for an interrupt. It also checks text or --json
 * output and, where a file is written, loads it back with TRecording to check its fields. The
 * Ctrl-C test runs vro as a background TVroProcess, waits for a line of its output, then sends
 * SIGINT.
 */
#include "cli_support.h"

#include "core/recording/recording.h"
#include "core/values/vro8utils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>

using namespace vro;
using vro::test::CliTempFolder;
using vro::test::RunVro;

TEST(VroGenerate, TypesStartStepTriggerAndInfoLines)
{
    const std::string dir = CliTempFolder();
    // The trigger time lies 30 s after the start (03:04:35 minus 03:04:05), and --step 3 makes
    // consecutive time stamps differ by 3.
    auto g = RunVro({"generate",        dir + "/t2.vxrf",
                     "--type",          "2",
                     "--samples",       "20",
                     "--channels",      "2",
                     "--start",         "2025-01-02T03:04:05",
                     "--step",          "3",
                     "--info",          "@Site",
                     "--info",          "Place|Hall 4|x",
                     "--sensor-id",     "S-17",
                     "--trigger-state", "5",
                     "--trigger-time",  "2025-01-02T03:04:35"});
    ASSERT_EQ(g.Status, 0) << g.Err;
    TRecording r;
    r.LoadFromFile(dir + "/t2.vxrf");
    EXPECT_EQ(r.RecordingType, 2);
    EXPECT_TRUE(r.HasTimeStamps && r.HasMinMaxValues && r.HasStates);
    EXPECT_EQ(r.SensorId, "S-17");
    EXPECT_EQ(r.InfoStrings, (std::vector<std::string>{"@Site", "Place|Hall 4|x"}));
    EXPECT_EQ(r.TriggerState, 5);
    EXPECT_EQ(DateTimeToStamp(r.TriggerTime) - DateTimeToStamp(r.StartTime), 30);
    EXPECT_EQ(r.Time->TimeStamps[1] - r.Time->TimeStamps[0], 3);
    EXPECT_EQ(r.Time->TimeStamps[0], DateTimeToStamp(r.StartTime));

    // With 11 samples and no --trigger-time, a type 1 recording reports 5 pre-trigger samples, and
    // its trigger stamp is the all-ones 32-bit value, which is -1 once cast to int32.
    g = RunVro({"generate", dir + "/t1.vxrf", "--type", "1", "--samples", "11"});
    ASSERT_EQ(g.Status, 0) << g.Err;
    TRecording t1;
    t1.LoadFromFile(dir + "/t1.vxrf");
    EXPECT_EQ(t1.PreTriggerCount, 5);
    EXPECT_EQ(DateTimeToStamp(t1.TriggerTime), static_cast<std::int32_t>(4294967295u));

    // An unknown type and a start written with a space instead of 'T' are command-line errors
    // (status 2).
    EXPECT_EQ(RunVro({"generate", dir + "/x.vxrf", "--type", "4"}).Status, 2);
    EXPECT_EQ(RunVro({"generate", dir + "/x.vxrf", "--start", "2025-01-02 03:04:05"}).Status, 2);
}

TEST(VroMerge, ListFolderPartialAndMessages)
{
    const std::string dir = CliTempFolder();
    const std::string in = dir + "/in";
    std::filesystem::create_directories(in);
    // An ASSERT inside this lambda returns only from the lambda, so the test goes on after a
    // failed generate.
    auto gen = [&](const std::string& name, const std::string& start, const std::string& channels) {
        auto g = RunVro(
            {"generate", in + "/" + name, "--timestamps", "--samples", "10", "--channels", channels, "--start", start});
        ASSERT_EQ(g.Status, 0) << g.Err;
    };
    // b is generated first but starts later. Folder mode orders the files by name, so a comes
    // first, and the 10 + 10 records keep rising stamps across the seam at index 9/10.
    gen("b.vxrf", "2024-03-01T09:00:00", "2");
    gen("a.vxrf", "2024-03-01T08:00:00", "2");

    // Folder mode takes the files by name; the later file becomes a block behind.
    auto m = RunVro({"merge", "--folder", in, dir + "/all.vxrf", "--json"});
    ASSERT_EQ(m.Status, 0) << m.Err;
    auto j = nlohmann::json::parse(m.Out);
    EXPECT_EQ(j["Code"], 0);
    EXPECT_EQ(j["MergedNames"], (std::vector<std::string>{"a.vxrf", "b.vxrf"}));
    EXPECT_EQ(j["RecordCount"], 20);
    EXPECT_EQ(j["Saved"], true);
    EXPECT_EQ(j["FailedFileName"], "");
    EXPECT_NE(m.Err.find("successfully merged"), std::string::npos);
    TRecording all;
    all.LoadFromFile(dir + "/all.vxrf");
    EXPECT_EQ(all.RecordCount, 20);
    EXPECT_LT(all.Time->TimeStamps[9], all.Time->TimeStamps[10]);

    // A third file with another channel count: code 2, nothing written without --partial.
    gen("c.vxrf", "2024-03-01T10:00:00", "3");
    // Without --partial, the channel mismatch of c stops the merge with status 1 and a message
    // naming c.vxrf, whatever the language, and nothing is written.
    m = RunVro({"merge", in + "/a.vxrf", in + "/c.vxrf", in + "/b.vxrf", dir + "/part.vxrf", "--language", "de"});
    EXPECT_EQ(m.Status, 1);
    EXPECT_NE(m.Err.find("c.vxrf"), std::string::npos) << m.Err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/part.vxrf"));
    // With --partial, the JSON reports code 2 and c as the failed file, and part.vxrf keeps only
    // a's 10 records. The exit status stays 1.
    m = RunVro({"merge", in + "/a.vxrf", in + "/c.vxrf", dir + "/part.vxrf", "--partial", "--json"});
    EXPECT_EQ(m.Status, 1);
    j = nlohmann::json::parse(m.Out);
    EXPECT_EQ(j["Code"], 2);
    EXPECT_EQ(j["FailedFileName"], "c.vxrf");
    EXPECT_EQ(j["Saved"], true);
    TRecording part;
    part.LoadFromFile(dir + "/part.vxrf");
    EXPECT_EQ(part.RecordCount, 10);

    // Folder faults are errors that never write.
    m = RunVro({"merge", "--folder", dir + "/none", dir + "/x.vxrf", "--partial"});
    EXPECT_EQ(m.Status, 1);
    EXPECT_EQ(m.Err, "Directory " + dir + "/none does not exist\n");
    std::filesystem::create_directories(dir + "/empty");
    m = RunVro({"merge", "--folder", dir + "/empty", dir + "/x.vxrf", "--language", "fr", "--json"});
    EXPECT_EQ(m.Status, 1);
    EXPECT_EQ(nlohmann::json::parse(m.Out)["Code"], 7);
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.vxrf"));

    // An output path with no inputs, and --folder combined with a file list, are command-line
    // errors.
    EXPECT_EQ(RunVro({"merge", dir + "/x.vxrf"}).Status, 2);
    EXPECT_EQ(RunVro({"merge", "--folder", in, in + "/a.vxrf", dir + "/x.vxrf"}).Status, 2);
}

// Ctrl-C while the files are merged: status 130, and OUT is not written
// (nor anything beside it).
TEST(VroMerge, CtrlCLeavesNoOutput)
{
    const std::string dir = CliTempFolder();
    const std::string in = dir + "/in";
    const std::string outDir = dir + "/out";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(outDir);
    auto g = RunVro({"generate", dir + "/one.vxrf", "--timestamps", "--samples", "4000", "--channels", "2"});
    ASSERT_EQ(g.Status, 0) << g.Err;
    // Copies of one file overlap wholly, so each is interleaved sample by
    // sample: enough work left after the first names to be interrupted in.
    for (int i = 0; i < 150; ++i)
        std::filesystem::copy_file(dir + "/one.vxrf", in + "/part-" + std::to_string(100 + i) + ".vxrf");
    vro::test::TVroProcess run({"merge", "--folder", in, outDir + "/all.vxrf"});
    ASSERT_TRUE(run.WaitForOut("part-101.vxrf\n")) << run.Err();
    // The signal arrives once the second file name has been printed, while most of the 150 files
    // are still to be merged.
    run.Signal(SIGINT);
    const auto r = run.Finish();
    // 130 is 128 plus SIGINT's number 2, the usual shell status for a process ended by Ctrl-C. The
    // empty outDir also rules out any temporary file written beside OUT.
    EXPECT_EQ(r.Status, 130) << r.Out << r.Err;
    EXPECT_NE(r.Err.find("cancelled"), std::string::npos) << r.Err;
    EXPECT_TRUE(std::filesystem::is_empty(outDir));
}

TEST(VroProperties, SheetAsTextAndJson)
{
    const std::string dir = CliTempFolder();
    const std::string file = dir + "/t1.vxrf";
    ASSERT_EQ(RunVro({"generate", file, "--type", "1", "--samples", "10", "--channels", "1", "--trigger-state", "5",
                      "--info", "@Site", "--info", "Serial|1234|x"})
                  .Status,
              0);
    auto p = RunVro({"properties", file});
    ASSERT_EQ(p.Status, 0) << p.Err;
    EXPECT_EQ(p.Out.substr(0, 8), "General\n");
    // The info lines of the file show as sheet rows: "@Site" becomes a bare "Site" row and
    // "Serial|1234|x" becomes "Serial\t1234". Without --start, the default start time appears.
    EXPECT_NE(p.Out.find("Trigger event \tTrigger1, Trigger3\n"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("Triggered on:\t-\n"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("\nSite\nSerial\t1234\n"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("Started on\t2024-03-01 08:00:00"), std::string::npos) << p.Out;

    // The German sheet returns the localized heading and each section's Top offset, and the Height
    // lies below the last section.
    p = RunVro({"properties", file, "--json", "--language", "de"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    const auto j = nlohmann::json::parse(p.Out);
    EXPECT_EQ(j["TopLabel"], file);
    EXPECT_EQ(j["Sheet"][0]["Heading"], "Allgemein");
    EXPECT_EQ(j["Sheet"][0]["Top"], 15);
    EXPECT_EQ(j["Sheet"][1]["Top"], 33);
    EXPECT_EQ(j["Sheet"][2]["Top"], 54);
    EXPECT_GT(j["Height"].get<int>(), 54);
    EXPECT_EQ(RunVro({"properties", dir + "/none.vxrf"}).Status, 1);
}

TEST(VroOptions, RunsOkOnAnExistingConfiguration)
{
    const std::string dir = CliTempFolder();
    const std::string config = dir + "/c.vxacf";
    // Never a new configuration: a first run stays a first run.
    auto o = RunVro({"options", "--config", config, "--language", "Deutsch"});
    EXPECT_EQ(o.Status, 1);
    EXPECT_FALSE(std::filesystem::exists(config));
    {
        std::ofstream(config) << "Automatic generated file! Do not modify\r\n\r\n<?xml version=\"1.0\"?>\r\n"
                                 "<VxApplicationConfig><Globals Language=\"en\" FirstRun=\"0\"/></VxApplicationConfig>";
    }
    o = RunVro({"options", "--config", config});
    ASSERT_EQ(o.Status, 0) << o.Err;
    EXPECT_EQ(o.Out, "Language\tEnglish\nWorking folder\t\n");

    const std::string work = dir + "/work";
    // A working folder that does not exist, without --create, gives Result "cancelled" and leaves
    // the folder uncreated. The later run, given no --language, still reports Francaise, so the
    // language chosen here is kept.
    o = RunVro({"options", "--config", config, "--language", "Francaise", "--working-folder", work, "--json"});
    ASSERT_EQ(o.Status, 0) << o.Err;
    auto j = nlohmann::json::parse(o.Out);
    EXPECT_EQ(j["Result"], "cancelled");
    EXPECT_EQ(j["Language"], "fr");
    EXPECT_EQ(j["WorkingDirectory"], "");
    EXPECT_FALSE(std::filesystem::exists(work));

    // --create yes makes the folder, and the following plain run reads it back from the
    // configuration.
    o = RunVro({"options", "--config", config, "--working-folder", work, "--create", "yes", "--json"});
    ASSERT_EQ(o.Status, 0) << o.Err;
    j = nlohmann::json::parse(o.Out);
    EXPECT_EQ(j["Result"], "ok");
    EXPECT_EQ(j["LanguageName"], "Francaise");
    EXPECT_EQ(j["WorkingDirectory"], work);
    EXPECT_TRUE(std::filesystem::is_directory(work));
    o = RunVro({"options", "--config", config, "--json"});
    EXPECT_EQ(nlohmann::json::parse(o.Out)["WorkingDirectory"], work);

    // Below a plain file: text 5 (in the configured French) and status 1.
    std::ofstream(dir + "/plain") << "x";
    // A folder below a plain file cannot be created: status 1 and an error naming the path. An
    // answer other than yes/no to --create is a command-line error.
    o = RunVro({"options", "--config", config, "--working-folder", dir + "/plain/sub", "--create", "yes"});
    EXPECT_EQ(o.Status, 1);
    EXPECT_NE(o.Err.find(dir + "/plain/sub"), std::string::npos) << o.Err;
    EXPECT_EQ(RunVro({"options", "--config", config, "--create", "maybe"}).Status, 2);
}
