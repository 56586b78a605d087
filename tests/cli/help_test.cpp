// vro help: the manual page, the bash completion and the dry check of a
// command line all come from the table of verbs that `vro help --json`
// prints; these tests hold each of them against that table.
#include "cli_support.h"

#include "core/util/text.h"
#include "support/runcommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

using vro::test::CliTempFolder;
using vro::test::RunVro;

namespace {

nlohmann::json VerbTable()
{
    auto r = RunVro({"help", "--json"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    return nlohmann::json::parse(r.Out);
}

std::set<std::string> Words(const std::string& text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.insert(w);
    return out;
}

// Runs the completion script in bash for each command line (the words
// before the cursor, then the word being typed after a '|'), one line of
// offered words per case.
std::vector<std::set<std::string>> Complete(const std::vector<std::string>& cases)
{
    const std::string dir = CliTempFolder();
    auto gen = RunVro({"help", "--completion"});
    EXPECT_EQ(gen.Status, 0) << gen.Err;
    std::ofstream(dir + "/vro.bash") << gen.Out;
    std::ofstream script(dir + "/run.bash");
    script << "source " << dir << "/vro.bash\n";
    for (const auto& c : cases) {
        const auto bar = c.find('|');
        script << "COMP_WORDS=(vro " << c.substr(0, bar) << " '" << c.substr(bar + 1) << "')\n"
               << "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n_vro\necho \"${COMPREPLY[*]}\"\n";
    }
    script.close();
    std::istringstream out(vro::test::RunCommand("cd " + dir + " && bash " + dir + "/run.bash"));
    std::vector<std::set<std::string>> offered;
    for (std::string line; std::getline(out, line);)
        offered.push_back(Words(line));
    EXPECT_EQ(offered.size(), cases.size());
    offered.resize(cases.size());
    return offered;
}

} // namespace

TEST(VroHelp, CompletionOffersEveryVerbWordAndEveryOption)
{
    const auto table = VerbTable();
    ASSERT_GT(table.size(), 40u);
    std::vector<std::string> cases;
    std::vector<std::set<std::string>> wanted;
    for (const auto& v : table) {
        const auto parts = vro::Split(v["Verb"].get<std::string>(), ' ');
        // Each word of the name is offered after the ones before it.
        std::string before;
        for (const auto& p : parts) {
            cases.push_back(before + "|" + p.substr(0, 1));
            wanted.push_back({p});
            before += p + " ";
        }
        // After the whole name, "--" offers the options of the usage line.
        std::set<std::string> options{"--help"};
        for (const auto& o : v["Options"])
            options.insert(o["Name"].get<std::string>());
        cases.push_back(before + "|--");
        wanted.push_back(options);
    }
    const auto offered = Complete(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].ends_with("|--")) {
            EXPECT_EQ(offered[i], wanted[i]) << "vro " << cases[i];
        } else {
            for (const auto& w : wanted[i])
                EXPECT_TRUE(offered[i].count(w)) << "vro " << cases[i] << " does not offer " << w;
        }
    }
}

TEST(VroHelp, CompletionOffersAnOptionsChoicesAndFolders)
{
    const auto offered = Complete({"device online --port x --type|", "stats f.vxrf --from 1 --language|f",
                                   "help device|f", "|xyz", "info|", "device download --all|"});
    EXPECT_EQ(offered[0], (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(offered[1], (std::set<std::string>{})) << "stats has no --language";
    EXPECT_EQ(offered[2], (std::set<std::string>{"firmware"}));
    EXPECT_EQ(offered[3], (std::set<std::string>{}));
    // A verb's own words are files; after --all a folder (the script runs in a fresh one).
    EXPECT_EQ(offered[4], (std::set<std::string>{"run.bash", "vro.bash"}));
    EXPECT_EQ(offered[5], (std::set<std::string>{}));
    const auto language = Complete({"print a.vxrf --language|", "device edit base --port p --active|"});
    EXPECT_EQ(language[0], (std::set<std::string>{"de", "en", "fr"}));
    EXPECT_EQ(language[1], (std::set<std::string>{"0", "1"}));
}

TEST(VroHelp, ManualPageNamesEveryVerbAndFormatsCleanly)
{
    const auto table = VerbTable();
    auto man = RunVro({"help", "--man"});
    ASSERT_EQ(man.Status, 0) << man.Err;
    EXPECT_EQ(man.Out.rfind(".\\\"", 0), 0u);
    EXPECT_NE(man.Out.find(".TH VRO 1"), std::string::npos);
    for (const auto& v : table) {
        std::string name;
        for (char c : v["Verb"].get<std::string>())
            name += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(man.Out.find(".TP\n\\fBvro " + name + "\\fR"), std::string::npos) << v["Verb"];
    }
    // groff reads it without a warning, and the rendered page shows the
    // options as they are typed.
    const std::string dir = CliTempFolder();
    std::ofstream(dir + "/vro.1") << man.Out;
    if (vro::test::RunCommand("command -v groff").empty())
        GTEST_SKIP() << "groff is not installed: the page was not rendered";
    const std::string warnings = vro::test::RunCommand("groff -man -Tutf8 -ww -z " + dir + "/vro.1");
    EXPECT_EQ(warnings, "");
    const std::string text = vro::test::RunCommand("LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou " + dir + "/vro.1");
    EXPECT_NE(text.find("vro device online --port PATH (--seconds S | --duration IDX)"), std::string::npos);
}

TEST(VroHelp, CheckParsesACommandLineWithoutRunningIt)
{
    struct TCase {
        std::vector<std::string> words;
        int status;
        std::string says;
    };
    const TCase cases[] = {
        {{"vro", "device", "list", "--port", "/dev/pts/9", "--json"}, 0, "vro device list"},
        {{"device", "list", "--port=/dev/pts/9", "--sort", "date", "--help"}, 0, "vro device list"},
        {{"graph", "settings", "a.vxrf", "--set", "1.Name=x"}, 0, "vro graph settings"},
        {{"print", "a.vxrf", "--printer"}, 0, "vro print"},
        {{"info", "a.vxrf", "--port", "x"}, 1, "vro info has no option --port"},
        {{"device", "list", "--port"}, 1, "option --port needs a value"},
        {{"devices", "list"}, 1, "unknown verb \"devices\""},
        {{"device"}, 1, "unknown verb \"device\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"help", "--check"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto r = RunVro(words);
        EXPECT_EQ(r.Status, c.status) << words.back() << ": " << r.Err;
        EXPECT_NE((r.Out + r.Err).find(c.says), std::string::npos) << words.back() << ": " << r.Out << r.Err;
    }
    // One verb's help lists the options the check accepts.
    auto one = RunVro({"help", "device", "record", "stop"});
    EXPECT_EQ(one.Status, 0);
    EXPECT_NE(one.Out.find("options: --port --baud\n"), std::string::npos) << one.Out;
}
