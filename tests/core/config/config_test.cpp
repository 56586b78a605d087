/*
 * Tests the configuration layer. TIniList keeps ordered sections of key/value strings and reads
 * and writes them as XML attributes, and cfg adds typed keys with defaults on top. ClampPlacement
 * fits stored window rectangles into a work area, and TApplicationConfig loads, starts up and
 * saves one configuration file. A program run is modelled as Load, then RunStartupProtocol, then
 * an optional Save; Save(true) marks a normal close, and a run that skips it counts as a crash on
 * the next start. The last cases check that saving through TAtomicFile never leaves a half-written
 * file, and how the file's location is chosen.
 */
#include "core/config/applicationconfig.h"
#include "core/config/configkeys.h"
#include "core/config/inilist.h"
#include "core/text/texts.h"
#include "core/util/atomicfile.h"
#include "core/util/md5.h"
#include "core/xml/ezcrypt.h"
#include "core/xml/xmlstream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vro;

namespace {

// Stands in for the dialogs: it keeps each warning as heading and text, returns language from
// AskLanguage (an empty optional means the dialog was cancelled) and counts prompts and reloads.
struct TFakeUi : IConfigUi {
    std::vector<std::pair<std::string, std::string>> warnings;
    std::optional<std::string> language = "en";
    int languageAsked = 0;
    int reloads = 0;
    void ShowWarning(const std::string& heading, const std::string& text) override
    {
        warnings.emplace_back(heading, text);
    }
    std::optional<std::string> AskLanguage() override
    {
        ++languageAsked;
        return language;
    }
    void ReloadConnectionSettings() override { ++reloads; }
};

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the process id and the test name so that cases do not share
        // files; anything left from an earlier run is removed first.
        dir_ = fs::temp_directory_path() / ("vro-config-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "vrowin-tester.vxacf";
        // The flag for a reported save failure is static, so it is cleared before every case, or
        // one case's failure would silence the next.
        TApplicationConfig::ResetSaveFailureReported();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One program start up to the end of the start-up protocol.
    std::unique_ptr<TApplicationConfig> Start(TFakeUi& ui)
    {
        // Load has to come before RunStartupProtocol, which may ask for the language, warn and
        // save.
        auto c = std::make_unique<TApplicationConfig>(file_, &ui);
        c->Load();
        c->RunStartupProtocol();
        return c;
    }

    fs::path dir_;
    fs::path file_;
};

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n";
// Every saved file starts with this line, a blank line and the XML declaration, and a reset writes
// nothing else.
const std::string kHead = "Automatic generated file! Do not modify\r\n\r\n" + kDecl;

} // namespace

TEST(IniList, TypedValuesDefaultsAndEscaping)
{
    TIniList l;
    // With no section selected, reads fall back to the default while writes throw
    // std::logic_error.
    EXPECT_EQ(l.ReadInt("x", 3), 3); // nothing selected: defaults
    EXPECT_THROW(l.WriteInt("x", 1), std::logic_error);
    l.SelectSection("S");
    l.WriteBool("b", true);
    l.WriteInt("i", -12);
    l.WriteString("s", "\"a<b & c\"");
    l.WriteString("crlf", "line1\r\nline2");
    // Lines keep their write order (b, i, s, crlf), and values are stored escaped: quotes, < and &
    // become entities, and a CRLF pair becomes a single &#10; that reads back as CRLF.
    EXPECT_EQ(l.Sections()[0].lines[2].second, "&quot;a&lt;b &amp; c&quot;");
    EXPECT_EQ(l.Sections()[0].lines[3].second, "line1&#10;line2");
    EXPECT_EQ(l.ReadString("s", ""), "\"a<b & c\"");
    EXPECT_EQ(l.ReadString("crlf", ""), "line1\r\nline2");
    EXPECT_TRUE(l.ReadBool("b", false));
    EXPECT_EQ(l.ReadInt("i", 0), -12);
    l.WriteInt("i", 5); // replaces in place
    EXPECT_EQ(l.Sections()[0].lines[1], (TIniList::TLine{"i", "5"}));

    for (const char* t : {"Yes", "TRUE", "1"}) {
        l.WriteString("v", t);
        EXPECT_TRUE(l.ReadBool("v", false)) << t;
    }
    // Yes, TRUE and 1 read as true; 2 and y read as false, and y is no number, so ReadInt gives
    // the default.
    for (const char* d : {"2", "y"}) {
        l.WriteString("v", d);
        EXPECT_FALSE(l.ReadBool("v", false)) << d;
        EXPECT_EQ(l.ReadInt("v", 77), d[0] == '2' ? 2 : 77);
    }
    // An empty string removes the key; reads then give the default.
    l.WriteString("s", "");
    EXPECT_FALSE(l.HasKey("s"));
    EXPECT_EQ(l.ReadString("s", "dflt"), "dflt");

    // Section names match case-sensitively; a new name appends a section.
    l.SelectSection("s");
    EXPECT_EQ(l.Sections().size(), 2u);
    EXPECT_FALSE(l.HasKey("b"));
    EXPECT_TRUE(l.HasKey("S", "b"));
    // Reading another section creates nothing.
    EXPECT_EQ(l.ReadInt("Other", "k", 4), 4);
    EXPECT_EQ(l.Sections().size(), 2u);
}

TEST(IniList, FileShapeIsChecked)
{
    // Parses doc and reads the sections under the VxApplicationConfig root into l.
    auto load = [](const std::string& doc, TIniList& l) {
        TXmlReader r;
        r.LoadFromString(doc);
        l.LoadFromXml(r, "VxApplicationConfig");
    };
    TIniList l;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees EConfigError.
    EXPECT_THROW(
        try { load(kHead, l); } catch (const EConfigError& e) {
            EXPECT_STREQ(e.what(), "List not found in XML-Stream");
            throw;
        },
        EConfigError);
    // Sections before a non-empty child stay.
    try {
        // <B></B> has a closing tag, which counts as a non-empty tag even with nothing inside, so
        // the load stops after section A.
        load("<VxApplicationConfig><A k=\"1\" /><B></B></VxApplicationConfig>", l);
        FAIL();
    } catch (const EConfigError& e) {
        EXPECT_STREQ(e.what(), "NonEmpty tags found in XML-Stream");
    }
    ASSERT_EQ(l.Sections().size(), 1u);
    EXPECT_EQ(l.ReadInt("A", "k", 0), 1);

    // Comments and text before the root are skipped; single quotes work and a
    // double quote inside them survives a save.
    TIniList m;
    load("junk\r\n<!-- <x> -->\r\n<VxApplicationConfig>\r\n  <G a='say \"hi\"' b=\"2\" />\r\n"
         "</VxApplicationConfig>\r\n",
         m);
    EXPECT_EQ(m.ReadString("G", "a", ""), "say \"hi\"");
    TXmlWriter w;
    m.SaveToXml(w, "VxApplicationConfig");
    // Saving indents each section by two spaces, ends lines with CRLF and writes double quotes,
    // escaping any quotes inside the value.
    EXPECT_EQ(w.Buffer(),
              "<VxApplicationConfig>\r\n  <G a=\"say &quot;hi&quot;\" b=\"2\" />\r\n</VxApplicationConfig>\r\n");
    TIniList n;
    load(w.Buffer(), n);
    EXPECT_EQ(n.Sections(), m.Sections());

    TIniList e;
    // A self-closing root is a valid file with no sections.
    load("<VxApplicationConfig/>", e);
    EXPECT_TRUE(e.Sections().empty());
}

TEST(ConfigKeys, RegistryDefaultsAndRecentFiles)
{
    TIniList empty;
    // The 54 fixed keys, the serial port's device path, the statistics
    // window's flag, the seven spectrum settings and the recovery switch,
    // each once.
    std::set<std::pair<std::string_view, std::string_view>> keys;
    for (const cfg::TKeyInfo& k : cfg::Registry())
        EXPECT_TRUE(keys.emplace(k.section, k.key).second) << k.section << "/" << k.key;
    EXPECT_EQ(keys.size(), 64u);
    EXPECT_TRUE(keys.count({cfg::kSpectrumSettings, "PeakCount"}));
    EXPECT_TRUE(keys.count({"Recovery", "Enabled"}));
    // Reading keys missing from the list returns the registry defaults and adds nothing to the
    // list.
    EXPECT_TRUE(cfg::Read(empty, cfg::kRecoveryEnabled));
    EXPECT_EQ(cfg::Read(empty, cfg::kSpectrumWindow), 1);
    EXPECT_EQ(cfg::Read(empty, cfg::kBaudrate), 9600);
    EXPECT_EQ(cfg::Read(empty, cfg::kKeepNameIndex), -1);
    EXPECT_EQ(cfg::Read(empty, cfg::kRefFilename), "---");
    EXPECT_TRUE(cfg::Read(empty, cfg::kMergeFolder));
    EXPECT_FALSE(cfg::Read(empty, cfg::ReferenceApplyDefault(cfg::kRefTimeSettings)));
    EXPECT_TRUE(cfg::Read(empty, cfg::ReferenceApplyDefault(cfg::kRefAxisSettings)));
    EXPECT_FALSE(cfg::Read(empty, cfg::ReferenceApplyDefault(cfg::kUseReferenceReceive)));
    // The recording folder defaults to the current working folder.
    EXPECT_EQ(cfg::ReadSensorRecordingFolder(empty), fs::current_path().string());
    EXPECT_TRUE(empty.Sections().empty());

    TIniList l;
    std::vector<std::string> files;
    for (int i = 0; i < 35; ++i)
        files.push_back("/data/r" + std::to_string(i) + ".vxrf");
    // The 35 names are cut to 30, stored as File0 to File29 together with Count.
    cfg::WriteRecentFiles(l, files);
    EXPECT_EQ(cfg::Read(l, cfg::kRecentCount), 30);
    EXPECT_FALSE(l.HasKey("RecentFiles", "File30"));
    EXPECT_EQ(cfg::ReadRecentFiles(l), std::vector<std::string>(files.begin(), files.begin() + 30));
    // A shorter list removes the entries beyond it, so File2 is gone after two names are written.
    cfg::WriteRecentFiles(l, {"a", "b"});
    EXPECT_FALSE(l.HasKey("RecentFiles", "File2"));
    EXPECT_EQ(cfg::ReadRecentFiles(l), (std::vector<std::string>{"a", "b"}));
    // Reading stops at the first missing entry.
    l.SelectSection("RecentFiles");
    // Count says 5, but File2 is missing, so only File0 and File1 are read.
    l.WriteInt("Count", 5);
    l.WriteString("File3", "d");
    EXPECT_EQ(cfg::ReadRecentFiles(l).size(), 2u);
}

TEST(ConfigPlacement, ClampToWorkArea)
{
    const TPlacementRect screen{0, 0, 1920, 1040};
    // Rectangles are x, y, width, height; one lying left of the area moves to x 0 and keeps its
    // size.
    EXPECT_EQ(ClampPlacement({-5000, 20, 800, 600}, screen), (TPlacementRect{0, 20, 800, 600}));
    // A width larger than the area shrinks to 1920, and the rectangle starts at the area's left
    // edge.
    EXPECT_EQ(ClampPlacement({10, 10, 3000, 600}, screen), (TPlacementRect{0, 10, 1920, 600}));
    // Off the bottom right, the rectangle moves back until its far edges meet the area's: 1920-400
    // = 1520 and 1040-300 = 740.
    EXPECT_EQ(ClampPlacement({1800, 900, 400, 300}, screen), (TPlacementRect{1520, 740, 400, 300}));
    // A work area that does not start at 0 (second screen, panel on the left).
    const TPlacementRect right{1920, 30, 1280, 994};
    EXPECT_EQ(ClampPlacement({10, 10, 400, 300}, right), (TPlacementRect{1920, 30, 400, 300}));
    // Offsets count from the area's origin: 1920+1280-400 = 2800 and 30+994-300 = 724.
    EXPECT_EQ(ClampPlacement({3100, 900, 400, 300}, right), (TPlacementRect{2800, 724, 400, 300}));
    // A minimum larger than the area: pinned to the area's corner.
    EXPECT_EQ(ClampPlacement({500, 500, 300, 200}, {100, 50, 200, 100}, 250, 150), (TPlacementRect{100, 50, 250, 150}));
    // Hostile stored values do not overflow.
    EXPECT_EQ(ClampPlacement({INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX}, screen), (TPlacementRect{0, 0, 1920, 1040}));
}

TEST_F(ConfigTest, PlacementStoreAndRestore)
{
    TApplicationConfig c(file_);
    EXPECT_FALSE(c.RestorePlacement("MainForm"));
    // With the third argument false, no rectangle is written, so restoring still fails.
    c.StorePlacement("MainForm", true, false, {1, 2, 3, 4});
    EXPECT_FALSE(c.RestorePlacement("MainForm")); // no rectangle stored yet
    c.StorePlacement("MainForm", false, true, {15, 25, 640, 480});
    auto p = c.RestorePlacement("MainForm");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->maximized);
    EXPECT_EQ(p->rect, (TPlacementRect{15, 25, 640, 480}));
    const auto& lines = c.List().FindSection("MainForm")->lines;
    // The section holds Maximized first, then the rectangle's four keys beginning with Top.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].first, "Maximized");
    EXPECT_EQ(lines[1].first, "Top");
    // Missing keys take the defaults.
    c.List().SelectSection("SensorForm");
    // Only Top is present here; the other keys default to left 10, width 400 and height 300.
    c.List().WriteInt("Top", 7);
    EXPECT_EQ(c.RestorePlacement("SensorForm")->rect, (TPlacementRect{10, 7, 400, 300}));
}

TEST_F(ConfigTest, FirstRunWritesTheFileOfTheExample)
{
    TFakeUi ui;
    auto c = std::make_unique<TApplicationConfig>(file_, &ui);
    c->Load();
    // A missing file reads as a first run that was not shut down, with language en.
    EXPECT_TRUE(c->FirstRun());
    EXPECT_FALSE(c->WasShutDown());
    EXPECT_EQ(c->Language(), "en");
    EXPECT_FALSE(c->FileWasDamaged());
    ASSERT_TRUE(c->RunStartupProtocol());
    EXPECT_EQ(ui.languageAsked, 1);
    EXPECT_TRUE(ui.warnings.empty());
    // The start-up protocol asks for the language once and saves right away, writing FirstRun 0
    // and WasShutDown 0 while the program runs.
    EXPECT_EQ(ReadWholeFile(file_), kHead + "<VxApplicationConfig>\r\n"
                                            "  <Globals FirstRun=\"0\" Language=\"en\" WasShutDown=\"0\" "
                                            "ShowDownloadRecoveryInfo=\"1\" />\r\n"
                                            "</VxApplicationConfig>\r\n");

    // A cancelled language dialog ends the program without saving.
    fs::remove(file_);
    TFakeUi cancel;
    cancel.language.reset();
    TApplicationConfig d(file_, &cancel);
    d.Load();
    // RunStartupProtocol returns false and writes no file.
    EXPECT_FALSE(d.RunStartupProtocol());
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ConfigTest, RoundTripOfEverySetting)
{
    TFakeUi ui;
    ui.language = "de";
    auto c = Start(ui);
    EXPECT_EQ(c->Language(), "de");
    // UTF-8 text and spaces in the folder name must survive the XML round trip.
    c->SetWorkingDirectory("/home/t\xC3\xA4ster/Messungen \xE2\x82\xAC");
    c->SetShowDownloadRecoveryInfo(false);
    TIniList& l = c->List();
    cfg::Write(l, cfg::kComPort, 3);
    cfg::Write(l, cfg::kComPortDevice, "/dev/ttyUSB0");
    cfg::Write(l, cfg::kBaudrate, 460800);
    cfg::Write(l, cfg::kAutoConnect, true);
    cfg::Write(l, cfg::kBusAddress, "12");
    cfg::Write(l, cfg::kExpDelimiter, 59);
    // The backslash, angle brackets, ampersand, quotes and CRLF all have to be escaped and
    // restored.
    cfg::Write(l, cfg::kExpFilePath, "C:\\a<b>&\"c\"\r\nd");
    cfg::Write(l, cfg::kKeepNameIndex, 2);
    cfg::Write(l, cfg::kScaleTogether, true);
    cfg::WriteRecentFiles(l, {"/x/1.vxrf", "/x/2 'quoted'.vxrf"});
    c->StorePlacement("MainForm", false, true, {-20, 30, 1024, 768});
    // Save(true) records a normal close, which the next Load reports through WasShutDown.
    ASSERT_TRUE(c->Save(true));

    TFakeUi ui2;
    TApplicationConfig d(file_, &ui2);
    d.Load();
    EXPECT_FALSE(d.FirstRun());
    EXPECT_TRUE(d.WasShutDown());
    EXPECT_EQ(d.Language(), "de");
    EXPECT_EQ(d.WorkingDirectory(), c->WorkingDirectory());
    EXPECT_FALSE(d.ShowDownloadRecoveryInfo());
    // Every section and line comes back as it was (FirstRun is 0 in both).
    EXPECT_EQ(d.List().Sections(), c->List().Sections());
    EXPECT_EQ(cfg::Read(d.List(), cfg::kExpFilePath), "C:\\a<b>&\"c\"\r\nd");
    EXPECT_EQ(cfg::Read(d.List(), cfg::kComPortDevice), "/dev/ttyUSB0");
    EXPECT_EQ(cfg::ReadRecentFiles(d.List()).at(1), "/x/2 'quoted'.vxrf");
    EXPECT_EQ(d.RestorePlacement("MainForm")->rect, (TPlacementRect{-20, 30, 1024, 768}));
    // Saving again without changes gives the same bytes.
    const std::string before = ReadWholeFile(file_);
    ASSERT_TRUE(d.Save(true));
    EXPECT_EQ(ReadWholeFile(file_), before);
}

TEST_F(ConfigTest, NormalCloseAndRunThatDidNotEndProperly)
{
    TFakeUi first;
    auto c = Start(first);
    cfg::Write(c->List(), cfg::kAutoConnect, true);
    ASSERT_TRUE(c->Save(true)); // normal close
    c.reset();
    // The normal close is written as WasShutDown 1.
    EXPECT_NE(ReadWholeFile(file_).find("WasShutDown=\"1\""), std::string::npos);

    // Next start after a normal close: no message, and the file says "running".
    TFakeUi second;
    // The language is already stored, so it is not asked again, and the start rewrites the file
    // with WasShutDown 0.
    c = Start(second);
    EXPECT_TRUE(second.warnings.empty());
    EXPECT_EQ(second.languageAsked, 0);
    EXPECT_NE(ReadWholeFile(file_).find("WasShutDown=\"0\""), std::string::npos);
    c.reset(); // a crash: no Save(true)

    TFakeUi third;
    c = Start(third);
    // A start after a run that never called Save(true) gives one warning, text 16. It also reloads
    // the connection settings once and resets AutoConnect to false and BusAddress to +.
    ASSERT_EQ(third.warnings.size(), 1u);
    EXPECT_EQ(third.warnings[0].second, text(16));
    EXPECT_EQ(third.reloads, 1);
    EXPECT_FALSE(cfg::Read(c->List(), cfg::kAutoConnect));
    EXPECT_EQ(cfg::Read(c->List(), cfg::kBusAddress), "+");
    // The reset connection settings are in the file already.
    TApplicationConfig check(file_);
    check.Load();
    EXPECT_FALSE(cfg::Read(check.List(), cfg::kAutoConnect));

    // A Globals section without WasShutDown but with FirstRun 0 counts as a crash too.
    WriteFileAtomically(file_, kHead + "<VxApplicationConfig>\r\n  <Globals FirstRun=\"0\" />\r\n"
                                       "  <ConnectionSettings AutoConnect=\"1\" />\r\n</VxApplicationConfig>\r\n");
    TFakeUi fourth;
    c = Start(fourth);
    ASSERT_EQ(fourth.warnings.size(), 1u);
    EXPECT_FALSE(cfg::Read(c->List(), cfg::kAutoConnect));
}

TEST_F(ConfigTest, ResetOptionsLeavesOnlyTheHeader)
{
    TFakeUi ui;
    auto c = Start(ui);
    // With the reset flag set, Save(true) writes only the header and drops every setting,
    // including the Baudrate just written.
    c->SetResetFlag();
    cfg::Write(c->List(), cfg::kBaudrate, 19200);
    ASSERT_TRUE(c->Save(true));
    EXPECT_EQ(ReadWholeFile(file_), kHead);

    TFakeUi next;
    TApplicationConfig d(file_, &next);
    d.Load();
    EXPECT_TRUE(d.FirstRun());
    EXPECT_FALSE(d.FileWasDamaged()); // a reset is no damage: nothing is kept aside
    d.RunStartupProtocol();
    EXPECT_EQ(next.languageAsked, 1);
    EXPECT_TRUE(next.warnings.empty());
    // No .bak copy is made of a file that holds only the header.
    EXPECT_FALSE(fs::exists(fs::path(file_.string() + ".bak")));
    EXPECT_EQ(cfg::Read(d.List(), cfg::kBaudrate), 9600);
}

TEST_F(ConfigTest, DamagedFileIsKeptAsideAndReportedOnce)
{
    const std::string damaged = kHead + "<VxApplicationConfig>\r\n  <Globals FirstRun=\"0\" Language=\"fr\" />\r\n"
                                        "  <Broken x=unquoted />\r\n";
    // The Broken section's attribute is unquoted, so parsing fails after Globals.
    WriteFileAtomically(file_, damaged);
    WriteFileAtomically(file_.string() + ".bak", "an older backup");
    TFakeUi ui;
    TApplicationConfig c(file_, &ui);
    c.Load();
    // Load moves the damaged file aside, so file_ does not exist until something saves again.
    EXPECT_TRUE(c.FileWasDamaged());
    EXPECT_EQ(c.LoadError(), "XML Error: Attribute not quoted");
    // The older backup is not overwritten.
    EXPECT_EQ(c.DamagedFileBackup(), fs::path(file_.string() + ".1.bak"));
    EXPECT_EQ(ReadWholeFile(c.DamagedFileBackup()), damaged);
    EXPECT_EQ(ReadWholeFile(file_.string() + ".bak"), "an older backup");
    EXPECT_FALSE(fs::exists(file_));
    // Defaults apply (the part read before the damage stays in the list).
    EXPECT_TRUE(c.FirstRun());
    EXPECT_EQ(c.Language(), "en");
    ASSERT_TRUE(c.RunStartupProtocol());
    ASSERT_EQ(ui.warnings.size(), 1u);
    // The warning text contains the backup's path.
    EXPECT_NE(ui.warnings[0].second.find(c.DamagedFileBackup().string()), std::string::npos);
    EXPECT_EQ(ui.languageAsked, 1);
    c.RunStartupProtocol();
    EXPECT_EQ(ui.warnings.size(), 1u); // told once
    // A new, readable file was written.
    TApplicationConfig d(file_);
    d.Load();
    EXPECT_FALSE(d.FileWasDamaged());
    EXPECT_FALSE(d.FirstRun());

    // An enciphered file with a bad check line counts as damaged; a good one loads.
    const std::string plain = "<VxApplicationConfig><Globals FirstRun=\"0\" WasShutDown=\"1\" Language=\"fr\" />"
                              "</VxApplicationConfig>";
    // The enciphered form is the EZEncipher output for the whole XML text, written as lowercase
    // hex with the high nibble first, after a line made of VxCrypt: and the MD5 hex of that hex
    // text.
    std::string cipher(plain.size(), '\0');
    EZEncipher({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()},
               {reinterpret_cast<std::uint8_t*>(cipher.data()), cipher.size()});
    std::string hex;
    for (unsigned char b : cipher) {
        hex.push_back("0123456789abcdef"[b >> 4]);
        hex.push_back("0123456789abcdef"[b & 15]);
    }
    WriteFileAtomically(file_, "VxCrypt:" + Md5Hex(hex) + "\r\n" + hex);
    TApplicationConfig e(file_);
    e.Load();
    EXPECT_FALSE(e.FileWasDamaged());
    EXPECT_EQ(e.Language(), "fr");
    EXPECT_TRUE(e.WasShutDown());
    // A checksum taken over other text than the hex body makes the load fail with Checksum not
    // valid!
    WriteFileAtomically(file_, "VxCrypt:" + Md5Hex(hex + "0") + "\r\n" + hex);
    TApplicationConfig f(file_);
    f.Load();
    EXPECT_TRUE(f.FileWasDamaged());
    EXPECT_EQ(f.LoadError(), "Checksum not valid!");
}

TEST_F(ConfigTest, FailedSaveKeepsTheOldFileAndIsReportedOncePerRun)
{
    TFakeUi ui;
    auto c = Start(ui);
    const std::string good = ReadWholeFile(file_);
    // A folder that cannot hold the temporary file: the target is below a regular file.
    fs::path blocked = dir_ / "plainfile";
    WriteFileAtomically(blocked, "x");
    TApplicationConfig bad(blocked / "cfg.vxacf", &ui);
    EXPECT_FALSE(bad.Save(true));
    ASSERT_EQ(ui.warnings.size(), 1u);
    // The warning uses the library's save heading and names both the target file and the blocking
    // path.
    EXPECT_EQ(ui.warnings[0].first, LibraryTexts().ConfigSaveHeading);
    EXPECT_NE(ui.warnings[0].second.find("cfg.vxacf"), std::string::npos);
    EXPECT_NE(ui.warnings[0].second.find((dir_ / "plainfile").string()), std::string::npos);
    // A second failure in the same run, here through Save(false), does not warn again, and the
    // flag stays set for the process.
    EXPECT_FALSE(bad.Save(false));
    EXPECT_EQ(ui.warnings.size(), 1u);
    EXPECT_TRUE(TApplicationConfig::SaveFailureReported());
    EXPECT_EQ(ReadWholeFile(file_), good);
}

TEST_F(ConfigTest, KillDuringWriteLeavesTheOldFileLoadable)
{
    TFakeUi ui;
    auto c = Start(ui);
    cfg::Write(c->List(), cfg::kBaudrate, 57600);
    ASSERT_TRUE(c->Save(true));
    const std::string good = ReadWholeFile(file_);

    // A child process writes a new configuration and is killed half way.
    int ready[2];
    // The pipe tells the parent when the child has written, so the kill lands in the middle of an
    // unfinished write.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child writes half the text and then 4 MiB of blanks without ever finishing the
    // TAtomicFile, and waits to be killed.
    if (child == 0) {
        TAtomicFile f(file_);
        const std::string text = c->FileText();
        f.Write(std::string_view(text).substr(0, text.size() / 2));
        f.Write(std::string(4 << 20, ' ')); // beyond the write buffer: bytes reach the disk
        char b = 1;
        // _exit ends the child without the exit handlers and destructors that a normal exit would
        // run.
        if (::write(ready[1], &b, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char b = 0;
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // SIGKILL gives the child no chance to clean up, yet the target must still hold the last good
    // save.
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(ReadWholeFile(file_), good);
    TFakeUi next;
    TApplicationConfig d(file_, &next);
    d.Load();
    EXPECT_FALSE(d.FileWasDamaged());
    // The old file still says it was shut down and keeps Baudrate 57600.
    EXPECT_TRUE(d.WasShutDown());
    EXPECT_EQ(cfg::Read(d.List(), cfg::kBaudrate), 57600);

    // The same for a write abandoned inside this process.
    {
        // A TAtomicFile destroyed without finishing leaves the target as it was.
        TAtomicFile f(file_);
        f.Write(std::string_view("<VxApplicationConfig>"));
    }
    EXPECT_EQ(ReadWholeFile(file_), good);
}

TEST(ConfigLocation, XdgFolderUserNameAndOverride)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // The old value is kept so it can be restored, since every later test in the process shares
    // the environment.
    const std::string saved = oldXdg ? oldXdg : "";
    const std::string user = ConfigUserName();
    EXPECT_FALSE(user.empty());
    // The user name becomes part of a file name, so it holds no slash.
    EXPECT_EQ(user.find('/'), std::string::npos);

    ::setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
    // An absolute XDG_CONFIG_HOME is used as it is; the folder stays vrowin, and the argument only
    // prefixes the file name.
    EXPECT_EQ(DefaultConfigFileName("vrowin"), fs::path("/xdg/conf/vrowin/vrowin-" + user + ".vxacf"));
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(DefaultConfigFileName("vro"), fs::path(home) / ".config/vrowin" / ("vro-" + user + ".vxacf"));
    }

    const char* a1[] = {"vrowin", "--config", "/tmp/my.vxacf", "file.vxrf"};
    // --config takes either the next argument or the text after =, wherever it stands among the
    // other arguments.
    EXPECT_EQ(ConfigFileFromArguments(4, a1), fs::path("/tmp/my.vxacf"));
    const char* a2[] = {"vro", "info", "--config=/tmp/b.vxacf"};
    EXPECT_EQ(ConfigFileFromArguments(3, a2), fs::path("/tmp/b.vxacf"));
    ::setenv("XDG_CONFIG_HOME", "/xdg/conf", 1);
    const char* a3[] = {"vrowin", "--", "--config", "x"};
    // Options after -- are not read, and a --config with no value falls back to the default file.
    EXPECT_EQ(ConfigFileFromArguments(4, a3), DefaultConfigFileName());
    const char* a4[] = {"vrowin", "--config"};
    EXPECT_EQ(ConfigFileFromArguments(2, a4), DefaultConfigFileName());

    // The folder is made on the first save.
    const fs::path xdg = fs::temp_directory_path() / ("vro-xdg-" + std::to_string(::getpid()));
    fs::remove_all(xdg);
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    // A default-constructed config uses the default file name, and Save creates the missing
    // folders.
    TApplicationConfig c;
    c.Load();
    EXPECT_TRUE(c.Save(false));
    EXPECT_TRUE(fs::is_regular_file(xdg / "vrowin" / ("vrowin-" + user + ".vxacf")));
    fs::remove_all(xdg);

    // Restores the caller's XDG_CONFIG_HOME, or unsets it if there was none.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}
