// The Debian package as a user gets it: unpacked with dpkg-deb into a fresh
// folder, with vro and vrowin run from there. The package exists only once
// the build's `package` target has run; without one the test says so and
// skips.
#include "cli_support.h"

#include "support/runcommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using vro::test::CliTempFolder;
using vro::test::RunCommand;

namespace {

// The newest vrowin_*.deb of the build folder, or empty.
fs::path BuiltPackage()
{
    fs::path newest;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(vro::test::BinaryDir(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("vrowin_", 0) == 0 && name.ends_with(".deb") &&
            (newest.empty() || fs::last_write_time(e.path()) > fs::last_write_time(newest)))
            newest = e.path();
    }
    return newest;
}

// Runs a shell command; its output and, last, "exit N".
std::string Shell(const std::string& command) { return RunCommand(command + "; echo \"exit $?\""); }

bool EndsWithSuccess(const std::string& out) { return out.ends_with("exit 0\n"); }

} // namespace

TEST(Package, HoldsTheProgramsAndTheirFilesAndRunsUnpacked)
{
    const fs::path deb = BuiltPackage();
    if (deb.empty())
        GTEST_SKIP() << "no vrowin_*.deb in " << vro::test::BinaryDir()
                     << ": build the package target first (cmake --build BUILD --target package)";
    const std::string dir = CliTempFolder();
    const std::string root = dir + "/root";
    ASSERT_TRUE(EndsWithSuccess(Shell("dpkg-deb -x '" + deb.string() + "' '" + root + "'")));

    for (const char* file : {"usr/bin/vro", "usr/bin/vrowin", "usr/share/applications/vrowin.desktop",
                             "usr/share/mime/packages/vrowin.xml", "usr/share/icons/hicolor/scalable/apps/vrowin.svg",
                             "usr/share/man/man1/vro.1.gz", "usr/share/bash-completion/completions/vro",
                             "usr/share/doc/vrowin/guide.md"})
        EXPECT_TRUE(fs::is_regular_file(root + "/" + file)) << file;
    // Every picture and page the guide (and each page it links) shows lies beside it.
    const std::string doc = root + "/usr/share/doc/vrowin/";
    int links = 0;
    for (const auto& page : fs::directory_iterator(doc)) {
        if (page.path().extension() != ".md")
            continue;
        std::ifstream in(page.path());
        for (std::string line; std::getline(in, line);) {
            for (auto at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
                const std::string target = line.substr(at + 2, line.find(')', at) - at - 2);
                if (target.ends_with(".png") || target.ends_with(".md")) {
                    ++links;
                    EXPECT_TRUE(fs::is_regular_file(doc + target)) << page.path() << ": " << target;
                }
            }
        }
    }
    EXPECT_GT(links, 10);

    // dpkg-shlibdeps found the libraries the programs link.
    const std::string depends = Shell("dpkg-deb -f '" + deb.string() + "' Depends");
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libqt6widgets6"), std::string::npos) << depends;

    const std::string bin = root + "/usr/bin/";
    const std::string help = Shell("'" + bin + "vro' help");
    EXPECT_TRUE(EndsWithSuccess(help)) << help;
    EXPECT_NE(help.find("vro device download"), std::string::npos);
    // The unpacked vro finds the guide that came with it.
    EXPECT_EQ(Shell("'" + bin + "vro' help --guide"), root + "/usr/share/doc/vrowin/guide.md\nexit 0\n");

    // The desktop program starts offscreen, with its settings in the test's folder.
    const std::string shot = dir + "/main.png";
    const std::string run = Shell("cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir +
                                "/config' QT_QPA_PLATFORM=offscreen '" + bin + "vrowin' --screenshot '" + shot +
                                "' --size 640x400");
    EXPECT_TRUE(EndsWithSuccess(run)) << run;
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, sizeof magic);
    EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}
