/*
 * Locates, loads and saves the XML settings file and runs the start-up checks that depend on it.
 * Load fills list_ and caches the first-run, shutdown and language flags; a file that fails to
 * load is kept aside as a backup unless it has the reset shape. RunStartupProtocol follows Load:
 * it reports damage once, asks for a language on a first run or recovers from an unclean exit,
 * then saves. Save copies member state into list_ before writing.
 */
#include "core/config/applicationconfig.h"

#include "core/config/configkeys.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/util/atomicfile.h"
#include "core/xml/xmlstream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace vro {

namespace {

// Shared by all instances; Save's exchange(true) lets only the first failing save warn until the
// flag is cleared.
std::atomic<bool> gSaveFailureReported{false};

// The file a "Reset options" close leaves: header lines and declaration only.
bool IsResetShape(std::string_view content)
{
    // Dropping carriage returns and trimming trailing whitespace lets the "\r\n\r\n" that FileText
    // writes match the "\n\n" below, and makes a final newline irrelevant.
    std::string compact;
    for (char c : content)
        if (c != '\r')
            compact.push_back(c);
    while (!compact.empty() && static_cast<unsigned char>(compact.back()) <= ' ')
        compact.pop_back();
    const std::string expected =
        std::string(kConfigHeaderLine) + "\n\n<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>";
    return compact == expected;
}

// Stem of the /proc/self/exe link, or "vrowin" when the link cannot be read; it is named in the
// save-failure message.
std::string ProgramName()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.stem().empty())
        return exe.stem().string();
    return "vrowin";
}

} // namespace

// Works in long long so that position plus size cannot overflow int. Size is limited to the area,
// then raised to the minimum, which wins if it is larger; position is pulled back so the far edge
// fits, then up to the area start. Example: area 0..1920, left 1800, width 400: hi = 1520, so left
// becomes 1520.
TPlacementRect ClampPlacement(TPlacementRect rect, const TPlacementRect& area, int minWidth, int minHeight)
{
    auto clampAxis = [](long long pos, long long size, long long areaPos, long long areaSize, long long minSize,
                        int& outPos, int& outSize) {
        size = std::max(std::min(size, areaSize), minSize);
        const long long hi = areaPos + areaSize - size;
        if (pos > hi)
            pos = hi;
        if (pos < areaPos)
            pos = areaPos;
        outPos = static_cast<int>(std::clamp<long long>(pos, INT32_MIN, INT32_MAX));
        outSize = static_cast<int>(std::clamp<long long>(size, 0, INT32_MAX));
    };
    TPlacementRect out;
    clampAxis(rect.left, rect.width, area.left, area.width, minWidth, out.left, out.width);
    clampAxis(rect.top, rect.height, area.top, area.height, minHeight, out.top, out.height);
    return out;
}

// Login name of the effective user, else USER or LOGNAME, else "user"; since it becomes part of a
// file name it is cut to 255 bytes and each '/' or NUL becomes '_'.
std::string ConfigUserName()
{
    std::string name;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* res = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
        name = res->pw_name;
    if (name.empty())
        for (const char* var : {"USER", "LOGNAME"})
            if (const char* v = std::getenv(var); v && *v) {
                name = v;
                break;
            }
    if (name.empty())
        name = "user";
    if (name.size() > 255)
        name.resize(255);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return name;
}

// XDG_CONFIG_HOME counts only if it is absolute; otherwise HOME, the password database's home or
// /tmp is used, plus .config. Example: HOME=/home/u, program "viewer", user "u" gives
// /home/u/.config/vrowin/viewer-u.vxacf.
fs::path DefaultConfigFileName(std::string_view programName)
{
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h) {
            home = h;
        } else {
            std::vector<char> buf(16384);
            passwd pw{};
            passwd* res = nullptr;
            if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
                home = res->pw_dir;
        }
        base = fs::path(home.empty() ? "/tmp" : home) / ".config";
    }
    return base / "vrowin" / (std::string(programName) + "-" + ConfigUserName() + ".vxacf");
}

// The first "--config PATH" or "--config=PATH" with a non-empty value wins; scanning stops at "--"
// or a null entry.
fs::path ConfigFileFromArguments(int argc, const char* const* argv, std::string_view programName)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view a = argv[i];
        if (a == "--")
            break;
        if (a == "--config" && i + 1 < argc && argv[i + 1] && *argv[i + 1])
            return fs::path(argv[i + 1]);
        if (a.starts_with("--config=") && a.size() > 9)
            return fs::path(std::string(a.substr(9)));
    }
    return DefaultConfigFileName(programName);
}

TApplicationConfig::TApplicationConfig(fs::path fileName, IConfigUi* ui) : fileName_(std::move(fileName)), ui_(ui) {}

TApplicationConfig::TApplicationConfig() : TApplicationConfig(DefaultConfigFileName()) {}

bool TApplicationConfig::SaveFailureReported() { return gSaveFailureReported.load(); }
void TApplicationConfig::ResetSaveFailureReported() { gSaveFailureReported = false; }

void TApplicationConfig::KeepDamagedFileAside(const std::string& why)
{
    loadError_ = why;
    damaged_ = true;
    damageReported_ = false;
    std::error_code ec;
    fs::path backup = fileName_;
    backup += ".bak";
    // An earlier backup may be the only copy of older settings: never overwrite it.
    for (int n = 1; fs::exists(backup, ec) && n < 100; ++n) {
        backup = fileName_;
        backup += "." + std::to_string(n) + ".bak";
    }
    // Only a regular file is moved; anything else in its place stays as it is.
    if (!fs::is_regular_file(fileName_, ec)) {
        damagedBackup_.clear();
        return;
    }
    // If renaming fails, a copy is made and the damaged file stays in place; if both fail, no
    // backup path is kept and the warning names none.
    fs::rename(fileName_, backup, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(fileName_, backup, fs::copy_options::overwrite_existing, ec);
    }
    damagedBackup_ = ec ? fs::path() : backup;
}

void TApplicationConfig::Load()
{
    loadError_.clear();
    damagedBackup_.clear();
    damaged_ = false;
    bool ok = false;
    std::error_code ec;
    // An error from exists counts as present, so an unreachable file is reported as damaged rather
    // than silently replaced by defaults.
    const bool present = fs::exists(fileName_, ec) || ec;
    if (present) {
        std::string content;
        try {
            content = ReadWholeFile(fileName_);
            TXmlReader reader;
            reader.LoadFromString(content);
            list_.LoadFromXml(reader, kConfigRoot);
            ok = true;
        } catch (const std::exception& e) {
            // If reading throws, content is still empty and cannot match, so an unreadable file is
            // handled as damaged too.
            if (IsResetShape(content))
                loadError_ = e.what(); // settings reset on purpose: defaults, nothing to keep
            else
                KeepDamagedFileAside(e.what());
        }
    }
    if (ok) {
        firstRun_ = cfg::Read(list_, cfg::kFirstRun);
        wasShutDown_ = cfg::Read(list_, cfg::kWasShutDown);
        language_ = cfg::Read(list_, cfg::kLanguage);
    } else {
        // Without a loaded file, RunStartupProtocol treats this start as a first run.
        firstRun_ = true;
        wasShutDown_ = false;
        language_ = "en";
    }
    showDownloadRecoveryInfo_ = cfg::Read(list_, cfg::kShowDownloadRecoveryInfo);
    workingDirectory_ = cfg::Read(list_, cfg::kWorkingDirectory);

    // The next save records that the first run is over.
    list_.SelectSection(cfg::kGlobals);
    list_.WriteBool(cfg::kFirstRun.key, false);
    // After a failed load, or when no language is stored, the current one is written so that the
    // next save contains it.
    if (!ok || !list_.HasKey(cfg::kLanguage.key))
        list_.WriteString(cfg::kLanguage.key, language_);
}

std::string TApplicationConfig::FileText() const
{
    TXmlWriter w;
    w.WriteRaw(kConfigHeaderLine);
    w.WriteRaw("\r\n\r\n");
    w.WriteDeclaration();
    // A reset writes only the header and declaration, which Load recognises with IsResetShape
    // instead of treating it as damage.
    if (!reset_)
        list_.SaveToXml(w, kConfigRoot);
    return w.TakeBuffer();
}

bool TApplicationConfig::Save(bool wasShutDown)
{
    list_.SelectSection(cfg::kGlobals);
    list_.WriteBool(cfg::kWasShutDown.key, wasShutDown);
    list_.WriteBool(cfg::kShowDownloadRecoveryInfo.key, showDownloadRecoveryInfo_);
    list_.WriteString(cfg::kWorkingDirectory.key, workingDirectory_);
    try {
        const std::string text = FileText();
        if (fileName_.has_parent_path()) {
            std::error_code ec;
            fs::create_directories(fileName_.parent_path(), ec);
        }
        WriteFileAtomically(fileName_, text);
        return true;
    } catch (const std::exception&) {
        // This needs a UI; later failures only return false.
        if (ui_ && !gSaveFailureReported.exchange(true)) {
            const TLibraryTexts& t = LibraryTexts();
            const std::string folder = fileName_.parent_path().string();
            ui_->ShowWarning(t.ConfigSaveHeading,
                             FormatMessage(t.ConfigSaveError, {fileName_.filename().string(), folder, ProgramName()}));
        }
        return false;
    }
}

bool TApplicationConfig::RunStartupProtocol()
{
    // damageReported_ limits this warning to once for each damage found by Load.
    if (ui_ && damaged_ && !damageReported_) {
        damageReported_ = true;
        std::string msg = FormatMessage(LibraryTexts().FileLoadError, {fileName_.string()});
        msg += "\n\n" + loadError_;
        if (!damagedBackup_.empty())
            msg += "\n\n" + damagedBackup_.string();
        ui_->ShowWarning("", msg);
    }
    if (firstRun_) {
        if (ui_) {
            const std::optional<std::string> code = ui_->AskLanguage();
            // A cancelled language choice ends the protocol without saving.
            if (!code)
                return false;
            SetLanguage(*code);
        }
    } else if (!wasShutDown_) {
        // No clean shutdown was recorded, so auto-connect is switched off and the bus address is
        // set to "+" before the UI reloads its connection settings.
        SelectTextLanguage(language_);
        cfg::Write(list_, cfg::kAutoConnect, false);
        cfg::Write(list_, cfg::kBusAddress, "+");
        if (ui_) {
            ui_->ReloadConnectionSettings();
            ui_->ShowWarning("", text(16)); // 16: The program was not ended correctly.
        }
    }
    // WasShutDown is stored as false for this session; until a Save(true), the next Load takes the
    // unclean-exit branch above.
    Save(false);
    return true;
}

void TApplicationConfig::SetLanguage(std::string_view code)
{
    if (code == language_)
        return;
    language_ = code;
    cfg::Write(list_, cfg::kLanguage, code);
}

void TApplicationConfig::StorePlacement(std::string_view section, bool maximized, bool normalState,
                                        const TPlacementRect& rect)
{
    list_.SelectSection(section);
    list_.WriteBool(cfg::kMaximized, maximized);
    // Geometry is stored only for a normal window, so a maximized or minimized one keeps the last
    // normal rectangle.
    if (normalState) {
        list_.WriteInt(cfg::kTop, rect.top);
        list_.WriteInt(cfg::kLeft, rect.left);
        list_.WriteInt(cfg::kWidth, rect.width);
        list_.WriteInt(cfg::kHeight, rect.height);
    }
}

std::optional<TWindowPlacement> TApplicationConfig::RestorePlacement(std::string_view section) const
{
    // No stored Top key means no saved geometry; other missing keys fall back to their defaults.
    if (!list_.HasKey(section, cfg::kTop))
        return std::nullopt;
    TWindowPlacement p;
    p.maximized = list_.ReadBool(section, cfg::kMaximized, false);
    p.rect.top = list_.ReadInt(section, cfg::kTop, cfg::kDefaultTop);
    p.rect.left = list_.ReadInt(section, cfg::kLeft, cfg::kDefaultLeft);
    p.rect.width = list_.ReadInt(section, cfg::kWidth, cfg::kDefaultWidth);
    p.rect.height = list_.ReadInt(section, cfg::kHeight, cfg::kDefaultHeight);
    return p;
}

} // namespace vro
