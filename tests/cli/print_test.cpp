// vro print through the real program, checked with poppler's tools.
#include "cli_support.h"
#include "support/runcommand.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <signal.h>

using vro::test::CliTempFolder;
using vro::test::RunVro;

using vro::test::RunCommand;

// Prints all six sections of a recording generated with four channels, 1000 samples, two snapshots
// and a description, then checks the JSON summary against the PDF as poppler's pdfinfo and
// pdftotext read it.
TEST(VroPrint, EverySectionWithOutlineContentsAndJson)
{
    const std::string dir = CliTempFolder();
    const std::string in = dir + "/demo.vxrf", out = dir + "/demo.pdf";
    ASSERT_EQ(RunVro({"generate", in, "--channels", "4", "--samples", "1000", "--snapshots", "2", "--description",
                      "Pump test"})
                  .Status,
              0);
    auto r = RunVro({"print", in, out, "--sections", "content,description,data,graph,table,views", "--yes", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto j = nlohmann::json::parse(r.Out);
    EXPECT_EQ(j["File"], out);
    // 63 is 2^6 − 1, matching the six section names given to --sections.
    EXPECT_EQ(j["SectionSet"], 63);
    EXPECT_EQ(j["Orientation"], "Landscape");
    const int pages = j["PageCount"];
    EXPECT_GT(pages, 7);
    // Outline entry 6 is a level-2 heading for the first snapshot view, under the views heading.
    ASSERT_EQ(j["Outline"].size(), 8u);
    EXPECT_EQ(j["Outline"][6]["Level"], 2);
    EXPECT_EQ(j["Outline"][6]["Text"], "View 1");
    ASSERT_EQ(j["Contents"].size(), 5u);
    EXPECT_EQ(j["Contents"][2]["Text"], "- Graph");
    // The contents line for the graph must point at the same page as the outline entry for that
    // section.
    EXPECT_EQ(j["Contents"][2]["Page"], j["Outline"][3]["Page"]);
    int graphPages = 0;
    // A page counts as a graph page when its JSON object has a PlotRect key; bool adds as 0 or 1.
    for (const auto& p : j["Pages"])
        graphPages += p.contains("PlotRect");
    EXPECT_EQ(graphPages, 3);
    const std::string info = RunCommand("pdfinfo '" + out + "'");
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // atoi starts just past the six characters of "Pages:" and skips the padding spaces, so
    // "Pages:          12" reads as 12.
    EXPECT_EQ(std::atoi(info.c_str() + at + 6), pages) << info;
    // The trailing "-" makes pdftotext write the text to standard output instead of a file.
    const std::string text = RunCommand("pdftotext '" + out + "' -");
    EXPECT_NE(text.find("Pump test"), std::string::npos);
    EXPECT_NE(text.find("View 2"), std::string::npos);
}

// Each refused print must exit non-zero and leave no PDF behind.
TEST(VroPrint, RefusalsLeaveNoFile)
{
    const std::string dir = CliTempFolder();
    const std::string in = dir + "/big.vxrf", out = dir + "/big.pdf";
    ASSERT_EQ(RunVro({"generate", in, "--channels", "1", "--samples", "3000"}).Status, 0);
    // 3000 table rows exceed the 2000-row limit, which --yes does not lift.
    auto rows = RunVro({"print", in, out, "--sections", "table", "--yes"});
    EXPECT_NE(rows.Status, 0);
    EXPECT_NE(rows.Err.find("Printing more than 2000"), std::string::npos) << rows.Err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // 300 rows sit between the two limits: without --yes the program refuses rather than asking.
    ASSERT_EQ(RunVro({"generate", in, "--channels", "1", "--samples", "300"}).Status, 0);
    auto ask = RunVro({"print", in, out, "--sections", "table"});
    EXPECT_NE(ask.Status, 0);
    EXPECT_NE(ask.Err.find("more than 200 rows"), std::string::npos) << ask.Err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Only the contents section selected leaves nothing to put in the PDF.
    auto none = RunVro({"print", in, out, "--sections", "content"});
    EXPECT_NE(none.Status, 0);
    EXPECT_NE(none.Err.find("No elements selected for PDF generation."), std::string::npos) << none.Err;
    auto folder = RunVro({"print", in, dir + "/missing/x.pdf"});
    EXPECT_NE(folder.Status, 0);
    // The error names the path on its own line, then the reason.
    EXPECT_NE(folder.Err.find(dir + "/missing/x.pdf\nCan't create PDF document"), std::string::npos) << folder.Err;
    // An unknown section name is a usage error, status 2.
    EXPECT_EQ(RunVro({"print", in, out, "--sections", "pictures"}).Status, 2);
    auto printer = RunVro({"print", in, "--printer", "No such printer"});
    EXPECT_NE(printer.Status, 0);
    EXPECT_NE(printer.Err.find("Printer error"), std::string::npos) << printer.Err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// At 254 dpi one pixel is 0.1 mm, so a landscape A4 page of 297 × 210 mm becomes 2970 × 2100
// pixels.
TEST(VroPrint, PageImagesOnePixelPerUnit)
{
    const std::string dir = CliTempFolder();
    const std::string in = dir + "/demo.vxrf";
    ASSERT_EQ(RunVro({"generate", in, "--channels", "2", "--samples", "100"}).Status, 0);
    auto r = RunVro({"print", in, "--png", dir + "/pages", "--dpi", "254", "--monochrome"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Page images are numbered with three digits from 001.
    ASSERT_TRUE(std::filesystem::exists(dir + "/pages/page-001.png"));
    const std::string file = RunCommand("file '" + dir + "/pages/page-001.png'");
    EXPECT_NE(file.find("2970 x 2100"), std::string::npos) << file;
}

TEST(VroPrint, CtrlCStopsAtTheNextPageAndLeavesNoFile)
{
    const std::string dir = CliTempFolder();
    const std::string in = dir + "/long.vxrf", out = dir + "/long.pdf";
    // 32 channels, 100000 samples and 100 snapshots make printing the views slow enough to
    // interrupt.
    ASSERT_EQ(RunVro({"generate", in, "--channels", "32", "--samples", "100000", "--snapshots", "100"}).Status, 0);
    vro::test::TVroProcess vro({"print", in, out, "--sections", "views"});
    // The document has begun once its temporary file is there.
    auto begun = [&] {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind(".long.pdf", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(vro::test::WaitUntil(begun, std::chrono::seconds(120)));
    vro.Signal(SIGINT);
    const auto r = vro.Finish();
    // 130 is the shell convention 128 + SIGINT (2).
    EXPECT_EQ(r.Status, 130) << r.Err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    // Only the input recording may remain: neither the temporary file nor the PDF.
    EXPECT_EQ(left, std::vector<std::string>{"long.vxrf"});
}
