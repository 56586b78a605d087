/*
 * Chooses the serial port, loads and saves connection settings, and searches for a device. A
 * TDvxPortSource, the system one unless another is passed in, reports which indexes exist and are
 * free and which device path sits behind each one. A TDvxV24Connector built from the given port
 * and dispatcher carries transfers and byte timeouts. Settings map a stored device path back to a
 * COM index through the global port table. SearchDevices walks the mode-0 port list, tries each
 * baud rate with an ident request, and restores port, baud rate and timeout afterwards.
 */
#include "link/connection/dvxconnection.h"

#include "core/config/configkeys.h"
#include "core/config/inilist.h"
#include "core/text/texts.h"
#include "link/dvxv24serialport.h"
#include "link/dvxv24ticks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vro {

namespace {

// Every loop and range check in this file runs up to and including this index.
constexpr std::int32_t kLastIndex = TDvxPortTable::kMaxIndex; // COM99

// Indexes are zero-based, so index 0 gives "COM1:".
std::string ComText(std::int32_t index) { return "COM" + std::to_string(index + 1) + ":"; }

bool IsCharDevice(const std::string& path)
{
    struct stat st {};
    // Only character devices qualify; a missing path makes stat fail and gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Label and weight of a port in the list of known kinds. RS-232 ports carry
// "RS232" in their text, which keeps the search below 200000 baud on them.
struct TKindLabel {
    const char* label;
    // Added to the list's SearchWeight, which divides the search's progress range.
    std::int32_t weight;
};

// Explicit paths are classified by prefix in this order: pts, ttyS, then a known driver or a
// USB/ACM/serial-by path, and TTY otherwise. For example, "/dev/ttyUSB0" gives " (USB) " with
// weight 1.
TKindLabel LabelOf(const TPortEntry& e)
{
    switch (e.kind) {
    case EPortKind::Rs232: return {" (RS232) ", 2};
    case EPortKind::Usb: return {" (USB) ", 1};
    case EPortKind::Explicit: break;
    }
    // A device given by path: its kind follows from where it lives.
    if (StartsWith(e.path, "/dev/pts/"))
        return {" (PTY) ", 1};
    if (StartsWith(e.path, "/dev/ttyS"))
        return {" (RS232) ", 2};
    if (!e.driver.empty() || e.path.find("ttyUSB") != std::string::npos || e.path.find("ttyACM") != std::string::npos ||
        StartsWith(e.path, "/dev/serial/"))
        return {" (USB) ", 1};
    return {" (TTY) ", 1};
}

std::string WithPath(std::string text, const std::optional<std::string>& path)
{
    if (path && !path->empty()) {
        // A space is added only when the text does not already end in one, so labels ending in a
        // blank get no double space.
        if (!text.empty() && text.back() != ' ')
            text += ' ';
        text += *path;
    }
    return text;
}

} // namespace

// ---- port source --------------------------------------------------------------

std::vector<TPortEntry> TDvxSystemPortSource::Scan() { return TDvxPortTable::Global().Scan(); }
bool TDvxSystemPortSource::Exists(std::int32_t index) { return TDvxV24SerialPort::PortExists(index); }
bool TDvxSystemPortSource::Available(std::int32_t index) { return TDvxV24SerialPort::PortAvailable(index); }
std::optional<std::string> TDvxSystemPortSource::PathOf(std::int32_t index)
{
    return TDvxPortTable::Global().PathOf(index);
}

// ---- helpers ------------------------------------------------------------------

std::int32_t PortIndexFromEntryText(std::string_view text)
{
    // Looks at the first "COM" only, and needs at least one character after it.
    const std::size_t p = text.find("COM");
    if (p == std::string_view::npos || p + 3 >= text.size())
        return -1;
    std::size_t i = p + 3;
    if (text[i] < '0' || text[i] > '9')
        return -1;
    std::int32_t n = text[i] - '0';
    // Reads at most two digits: "COM12:" gives 11, "COM123" also gives 11, and "COM0" gives -1.
    if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
        n = n * 10 + (text[i + 1] - '0');
    return n >= 1 ? n - 1 : -1;
}

// Fills %d and %s fields in order with ready-made strings, and %% gives '%'. Of the flags only '-'
// changes anything; a width pads with spaces, so "%5d" with "42" gives "   42". Missing values
// become empty.
std::string FormatDvxText(std::string_view pattern, std::initializer_list<std::string> values)
{
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Flags and width, then the conversion letter.
        std::size_t j = i + 1;
        bool left = false;
        while (j < pattern.size() &&
               (pattern[j] == '-' || pattern[j] == '0' || pattern[j] == ' ' || pattern[j] == '+')) {
            left = left || pattern[j] == '-';
            ++j;
        }
        std::size_t width = 0;
        // Width stops growing at 1000. In "%10000d" the leftover '0' is not a conversion, so the
        // '%' is kept as text.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && width < 1000)
            width = width * 10 + static_cast<std::size_t>(pattern[j++] - '0');
        if (j >= pattern.size() || (pattern[j] != 'd' && pattern[j] != 's')) {
            // Only the '%' is emitted here; the characters after it are copied as plain text on
            // later passes.
            out += c; // not a field: kept as it stands
            continue;
        }
        std::string v = next != values.end() ? *next++ : std::string();
        if (v.size() < width)
            v = left ? v + std::string(width - v.size(), ' ') : std::string(width - v.size(), ' ') + v;
        out += v;
        // Jumps to the conversion letter; the loop's ++i then moves past it.
        i = j;
    }
    return out;
}

std::optional<std::string> PortFromArguments(int argc, const char* const* argv)
{
    // The first match wins, and argv entries that are null count as empty. A trailing "--port"
    // with no value is ignored.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        if (a == "--port" && i + 1 < argc && argv[i + 1])
            return std::string(argv[i + 1]);
        if (StartsWith(a, "--port="))
            return std::string(a.substr(7));
    }
    return std::nullopt;
}

// ---- connection -------------------------------------------------------------------

TDvxConnection::TDvxConnection(std::unique_ptr<TDvxV24Port> port, TDvxDispatcher dispatcher,
                               std::unique_ptr<TDvxPortSource> ports)
    : ports_(ports ? std::move(ports) : std::make_unique<TDvxSystemPortSource>()),
      connector_(std::make_unique<TDvxV24Connector>(std::move(port), std::move(dispatcher)))
{}

TDvxConnection::~TDvxConnection() = default;

// Values below 1 fall back to 9600; 0 gives 9600.
void TDvxConnection::SetBaudrate(std::int32_t value) { connector_->SetBaudrate(value < 1 ? 9600 : value); }

// Gives an empty string when the table has no path for the current index.
std::string TDvxConnection::PortPath() { return ports_->PathOf(PortIndex()).value_or(std::string()); }

// Throws invalid_argument for an empty path or one that is not a character device. A path already
// in the table keeps its index. Otherwise the preferred index is used if it is in range and its
// current path is absent or gone, and a free index is assigned if not. The result becomes the
// current port index.
std::int32_t TDvxConnection::SetPortPath(const std::string& path, std::optional<std::int32_t> preferredIndex)
{
    if (path.empty() || !IsCharDevice(path))
        throw std::invalid_argument(path + ": not a serial device");
    TDvxPortTable& table = TDvxPortTable::Global();
    std::int32_t index = -1;
    if (auto known = table.IndexOf(path)) {
        index = *known;
    } else {
        // The stored number is taken over only when nothing else answers to it now.
        if (preferredIndex && *preferredIndex >= 0 && *preferredIndex <= kLastIndex) {
            auto current = table.PathOf(*preferredIndex);
            std::error_code ec;
            // The error_code overload does not throw; an error counts as "not existing".
            if (!current || !std::filesystem::exists(*current, ec)) {
                table.Assign(*preferredIndex, path);
                index = *preferredIndex;
            }
        }
        if (index < 0)
            index = table.AssignFree(path);
    }
    SetPortIndex(index);
    return index;
}

std::string TDvxConnection::GetDescription()
{
    std::string d = "COM" + std::to_string(PortIndex() + 1) + ": " + std::to_string(Baudrate()) + " baud";
    const std::string path = PortPath();
    if (!path.empty())
        d += " (" + path + ")";
    return d;
}

std::string TDvxConnection::ReadIdentText()
{
    // The buffer is zeroed, so a short answer still ends in NUL bytes.
    std::uint8_t answer[80] = {};
    const std::int32_t n = connector_->Transfer('R', 40, answer);
    // A negative count gives no bytes and anything over 14 is cut to 14; the text is then cut at
    // the first NUL.
    const std::size_t len = static_cast<std::size_t>(std::clamp<std::int32_t>(n, 0, 14));
    std::string ident(reinterpret_cast<const char*>(answer), len);
    const std::size_t zero = ident.find('\0');
    if (zero != std::string::npos)
        ident.resize(zero);
    return ident;
}

bool TDvxConnection::IdentAccepted(std::string_view ident)
{
    // Both prefixes include the trailing space, so "VRO8000" alone is rejected.
    return StartsWith(ident, "VRO8K-M ") || StartsWith(ident, "VRO8000 ");
}

void TDvxConnection::LoadSettings()
{
    // config_ must be set before loading; otherwise this throws runtime_error.
    if (!config_)
        throw std::runtime_error("ApplicationConfig doesn't exist");
    TIniList& c = *config_;
    c.SelectSection(cfg::kConnectionSettings);
    std::int32_t index = cfg::Read(c, cfg::kComPort);
    if (index < 0 || index > kLastIndex)
        index = 0; // a number no port can have
    const std::string device = cfg::Read(c, cfg::kComPortDevice);
    bool placed = false;
    // A stored device wins over the stored number when it is still a character device. If
    // SetPortPath throws, the number alone is used.
    if (!device.empty() && IsCharDevice(device)) {
        try {
            SetPortPath(device, index);
            placed = true;
        } catch (const std::exception&) {
        }
    }
    if (!placed)
        SetPortIndex(index);
    // SetBaudrate turns a stored value below 1 into 9600.
    SetBaudrate(cfg::Read(c, cfg::kBaudrate));
    AutoConnect = cfg::Read(c, cfg::kAutoConnect);
    PortScanMode = cfg::Read(c, cfg::kPortScanMode);
    if (PortScanMode < 0 || PortScanMode > 2)
        PortScanMode = 0;
}

void TDvxConnection::SaveSettings()
{
    if (!config_)
        throw std::runtime_error("ApplicationConfig doesn't exist");
    TIniList& c = *config_;
    c.SelectSection(cfg::kConnectionSettings);
    cfg::Write(c, cfg::kComPort, PortIndex());
    cfg::Write(c, cfg::kBaudrate, Baudrate());
    // A zero bus address is stored as '+'.
    cfg::Write(c, cfg::kBusAddress, std::string(1, BusAddress ? BusAddress : '+'));
    cfg::Write(c, cfg::kAutoConnect, AutoConnect);
    cfg::Write(c, cfg::kPortScanMode, PortScanMode);
    // Beside the number, the device behind it (empty removes a stale one).
    cfg::Write(c, cfg::kComPortDevice, PortPath());
}

// Mode 1 probes every index and lists only existing ports; busy ones get the "assigned" mark and
// keep the default PortIndex. Mode 2 lists all indexes unchecked. Any other mode lists the scan
// results with kind labels, and only this mode adds to SearchWeight.
TDvxPortList TDvxConnection::BuildPortList(std::int32_t mode, const std::function<void(std::int32_t)>& probing)
{
    TDvxPortList list;
    const std::string assigned = "(" + text(660) + ") "; // 660: assigned
    if (mode == 1) {
        std::uint32_t last = GetTickCount32();
        for (std::int32_t i = 0; i <= kLastIndex; ++i) {
            // Reports at index 0, at every index ending in 4, and whenever 100 ticks have passed
            // since the last report.
            if (probing && (i == 0 || i % 10 == 4 || GetTickCount32() - last >= 100)) {
                last = GetTickCount32();
                probing(i);
            }
            if (!ports_->Exists(i))
                continue;
            TDvxPortListEntry e;
            e.Text = ComText(i);
            if (ports_->Available(i))
                e.PortIndex = i;
            else
                e.Text += assigned;
            e.Text = WithPath(e.Text, ports_->PathOf(i));
            list.Entries.push_back(std::move(e));
        }
    } else if (mode == 2) {
        for (std::int32_t i = 0; i <= kLastIndex; ++i)
            list.Entries.push_back({WithPath(ComText(i), ports_->PathOf(i)), i, 0});
    } else {
        for (const TPortEntry& p : ports_->Scan()) {
            // Scan entries outside 0 to kLastIndex are dropped.
            if (p.index < 0 || p.index > kLastIndex)
                continue;
            const TKindLabel k = LabelOf(p);
            TDvxPortListEntry e;
            e.Text = ComText(p.index) + k.label;
            if (!ports_->Available(p.index))
                e.Text += assigned;
            e.Text = WithPath(e.Text, p.path);
            e.PortIndex = p.index;
            e.Weight = k.weight;
            list.SearchWeight += k.weight;
            list.Entries.push_back(std::move(e));
        }
    }
    return list;
}

// Stores the new values and tries one open and close. If that throws, the old baud rate and port
// come back and the result is false; PortScanMode keeps the new value.
bool TDvxConnection::ApplyPortSettings(std::int32_t baudrate, std::int32_t portIndex, std::int32_t scanMode)
{
    const std::int32_t oldBaud = Baudrate();
    const std::int32_t oldPort = PortIndex();
    Close();
    SetBaudrate(baudrate);
    SetPortIndex(portIndex);
    PortScanMode = scanMode >= 0 && scanMode <= 2 ? scanMode : 0;
    try {
        Open();
        Close();
        return true;
    } catch (const std::exception&) {
        Close();
        SetBaudrate(oldBaud);
        SetPortIndex(oldPort);
        return false;
    }
}

TDvxSearchOutcome TDvxConnection::SearchDevices(const std::function<bool(const TDvxSearchStep&)>& progress)
{
    TDvxSearchOutcome out;
    PortScanMode = 0;
    const TDvxPortList list = BuildPortList(0);
    // An empty scan gives weight 0, so the search ends with NoPorts.
    if (list.SearchWeight < 1) {
        out.NoPorts = true;
        return out;
    }
    const std::int32_t oldPort = PortIndex();
    const std::int32_t oldBaud = Baudrate();
    const std::uint32_t oldTimeout = connector_->GetByteTimeout();
    Close();
    // Integer division: a weight of 3 gives steps of 33, and the position is capped at 100.
    const std::int32_t step = 100 / list.SearchWeight;
    std::int32_t position = 0;
    for (const TDvxPortListEntry& e : list.Entries) {
        // The port is read back from the entry text, not from the entry's PortIndex.
        const std::int32_t port = PortIndexFromEntryText(e.Text);
        if (port < 0)
            continue;
        SetPortIndex(port);
        const bool rs232 = e.Text.find("RS232") != std::string::npos;
        for (std::int32_t rate : kDvxSearchBaudRates) {
            position = std::min(100, position + step);
            // The position advances even for a skipped rate, so progress keeps moving on RS-232
            // ports.
            if (rs232 && rate > 200000)
                continue;
            SetBaudrate(rate);
            TDvxSearchStep s;
            s.Position = position;
            s.PortNumber = port + 1;
            s.Baudrate = rate;
            // 663: Interfaces are being searched through:
            s.Text = FormatDvxText(text(663), {std::to_string(port + 1), std::to_string(rate)});
            // A false return from progress stops both loops.
            if (progress && !progress(s)) {
                out.Cancelled = true;
                break;
            }
            std::string ident;
            // A failed open or read leaves the ident empty, which is rejected, so the next rate is
            // tried.
            try {
                Open();
                // The search timeout is set after each Open, so it applies to that attempt's read.
                connector_->SetByteTimeout(searchByteTimeout_);
                ident = ReadIdentText();
            } catch (const std::exception&) {
                ident.clear();
            }
            Close();
            if (IdentAccepted(ident)) {
                TDvxSearchResult r;
                r.PortIndex = port;
                r.Baudrate = rate;
                r.IdentText = ident;
                r.Path = ports_->PathOf(port).value_or(std::string());
                // 671: %s at COM%d with %d baud
                r.Line = FormatDvxText(text(671), {ident, std::to_string(port + 1), std::to_string(rate)});
                out.Results.push_back(std::move(r));
                // The first accepted rate ends this port; later ports are still tried, so there is
                // at most one result per port.
                break;
            }
        }
        if (out.Cancelled)
            break;
    }
    // The search leaves everything as it found it; a chosen result is
    // applied by the caller.
    Close();
    // The byte timeout, port and baud rate go back to the values saved before the loop.
    connector_->SetByteTimeout(oldTimeout);
    SetPortIndex(oldPort);
    SetBaudrate(oldBaud);
    return out;
}

} // namespace vro
