// The technician's guide (docs/guide.md) against the program: every
// picture it shows exists beside it, and every vro command line it gives
// names a verb and only that verb's options (vro help --check; nothing runs).
#include "cli_support.h"

#include "support/testpaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using vro::test::RunVro;

namespace {

const fs::path kDocs = fs::path(vro::test::TestDataDir()) / "../../docs";

std::vector<std::string> GuideLines()
{
    std::ifstream in(kDocs / "guide.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The vro command lines of the guide: lines of its code blocks and inline
// code spans that start with "vro ", without a trailing "&".
std::vector<std::string> VroLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    bool inBlock = false;
    for (const auto& line : lines) {
        if (line.rfind("```", 0) == 0) {
            inBlock = !inBlock;
            continue;
        }
        std::vector<std::string> candidates;
        if (inBlock) {
            candidates.push_back(line);
        } else {
            for (auto a = line.find('`'); a != std::string::npos; a = line.find('`', a + 1)) {
                const auto b = line.find('`', a + 1);
                if (b == std::string::npos)
                    break;
                candidates.push_back(line.substr(a + 1, b - a - 1));
                a = b;
            }
        }
        for (auto c : candidates) {
            if (c.rfind("vro ", 0) != 0)
                continue;
            while (!c.empty() && (c.back() == '&' || c.back() == ' '))
                c.pop_back();
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

TEST(Guide, EveryPictureItShowsExists)
{
    const auto lines = GuideLines();
    ASSERT_FALSE(lines.empty()) << "no guide at " << (kDocs / "guide.md");
    int pictures = 0;
    for (const auto& line : lines) {
        for (auto at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
            const std::string target = line.substr(at + 2, line.find(')', at) - at - 2);
            if (target.find("://") != std::string::npos)
                continue;
            EXPECT_TRUE(fs::is_regular_file(kDocs / target)) << target;
            pictures += target.ends_with(".png");
        }
    }
    // Each task of the day has its picture.
    EXPECT_GE(pictures, 10);
}

TEST(Guide, EveryVroCommandLineParses)
{
    const auto commands = VroLines(GuideLines());
    EXPECT_GE(commands.size(), 20u);
    for (const auto& c : commands) {
        auto words = vro::test::SplitWords(c);
        words.insert(words.begin(), {"help", "--check"}); // vro help --check vro VERB ...
        auto r = RunVro(words);
        EXPECT_EQ(r.Status, 0) << c << "\n" << r.Err;
    }
}

TEST(Guide, VroHelpFindsTheGuideOfTheSourceTree)
{
    auto r = RunVro({"help", "--guide"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    ASSERT_FALSE(r.Out.empty());
    EXPECT_TRUE(fs::equivalent(r.Out.substr(0, r.Out.size() - 1), kDocs / "guide.md")) << r.Out;
}
