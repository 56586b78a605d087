// Switchable faults: the list `vro simulate --faults` reads, and how a
// fault replaces a command's answer.
#include "sim/recorder.h"

#include "core/util/text.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace vro::sim {

// Splits the text on commas and skips empty items; each item first loses its trailing "@K"/"*N"
// suffixes, then splits on ':' into command, mode and optional value.
std::vector<TNamedRecorderFault> ParseRecorderFaults(const std::string& text)
{
    // Mode names must match exactly, case included.
    static const std::pair<const char*, ERecorderFault> kModes[] = {
        {"silence", ERecorderFault::Silence}, {"status", ERecorderFault::Status}, {"short", ERecorderFault::Short},
        {"long", ERecorderFault::Long},       {"empty", ERecorderFault::Empty},   {"cut", ERecorderFault::CutAt},
        {"over", ERecorderFault::OverPiece},  {"delay", ERecorderFault::Delay}};
    // Reads the whole string as a long within lo..hi; a parse exception from std::stol becomes
    // used = 0, so bad digits and out-of-range text throw the same invalid_argument as a value
    // outside lo..hi.
    auto number = [](const std::string& item, const std::string& s, long lo, long hi) {
        std::size_t used = 0;
        long v = 0;
        try {
            v = std::stol(s, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The empty check is needed because an empty string would otherwise pass with used == size
        // == 0.
        if (s.empty() || used != s.size() || v < lo || v > hi)
            throw std::invalid_argument("fault \"" + item + "\": \"" + s + "\" is not a number in " +
                                        std::to_string(lo) + ".." + std::to_string(hi));
        return v;
    };
    std::vector<TNamedRecorderFault> out;
    for (const std::string& item : Split(text, ',')) {
        if (item.empty())
            continue;
        // "@K" and "*N" at the end: answers left alone first, answers affected.
        std::string body = item;
        int skipFirst = 0, times = -1;
        // Peels suffixes from the right: "R33:status:5@1*1" sets times = 1 from "*1", then
        // skipFirst = 1 from "@1", leaving "R33:status:5". A second suffix of the same kind
        // overwrites the first one peeled.
        for (bool more = true; more;) {
            more = false;
            const std::size_t at = body.find_last_of("@*");
            if (at == std::string::npos)
                break;
            const std::string digits = body.substr(at + 1);
            // Digits after the marker may not be empty or negative.
            const long v = number(item, digits, 0, 1000000000);
            (body[at] == '@' ? skipFirst : times) = static_cast<int>(v);
            body.resize(at);
            more = true;
        }
        const std::vector<std::string> parts = Split(body, ':');
        // The command needs a letter R or S plus at least one digit, such as "R20".
        if (parts.size() < 2 || parts.size() > 3 || parts[0].size() < 2 || (parts[0][0] != 'R' && parts[0][0] != 'S'))
            throw std::invalid_argument("fault \"" + item + "\": expected COMMAND:MODE[:VALUE], such as R20:status:3");
        TNamedRecorderFault f;
        f.Address = parts[0][0];
        f.Number = static_cast<std::uint8_t>(number(item, parts[0].substr(1), 0, 255));
        const auto mode =
            std::find_if(std::begin(kModes), std::end(kModes), [&](const auto& m) { return parts[1] == m.first; });
        if (mode == std::end(kModes))
            throw std::invalid_argument("fault \"" + item + "\": unknown mode \"" + parts[1] +
                                        "\" (silence, status, short, long, empty, cut, over, delay)");
        f.Fault.Mode = mode->second;
        const bool needsValue = f.Fault.Mode != ERecorderFault::Silence && f.Fault.Mode != ERecorderFault::Empty;
        if (needsValue != (parts.size() == 3))
            throw std::invalid_argument("fault \"" + item + "\": mode " + parts[1] +
                                        (needsValue ? " needs a value" : " takes no value"));
        // Status values span the int16 range that Status2 can carry; the other modes take
        // 0..100000000.
        if (needsValue)
            f.Fault.Value = number(item, parts[2], f.Fault.Mode == ERecorderFault::Status ? -32768 : 0,
                                   f.Fault.Mode == ERecorderFault::Status ? 32767 : 100000000);
        f.Fault.SkipFirst = skipFirst;
        f.Fault.Times = times;
        out.push_back(f);
    }
    return out;
}

// Resetting the seen count makes SkipFirst and Times count from this call on, even when the same
// fault is set again.
void TSimRecorder::SetFault(char address, std::uint8_t number, TRecorderFault fault)
{
    TLock l(mutex_);
    const int k = Key(address, number);
    faultSeen_[k] = 0;
    if (fault.Mode == ERecorderFault::None)
        faults_.erase(k);
    else
        faults_[k] = fault;
}

void TSimRecorder::ClearFaults()
{
    TLock l(mutex_);
    faults_.clear();
    faultSeen_.clear();
}

// Each request to a faulted command counts, skipped ones included. With SkipFirst 1 and Times 1:
// seen 1 is skipped, seen 2 is faulted (2 - 1 = 1), and seen 3 is not (3 - 1 = 2 > 1). The pointer
// refers into faults_ and holds only while that map is left unchanged.
const TRecorderFault* TSimRecorder::ActiveFault(char a, std::uint8_t n)
{
    auto it = faults_.find(Key(a, n));
    if (it == faults_.end())
        return nullptr;
    const int seen = ++faultSeen_[Key(a, n)];
    const TRecorderFault& f = it->second;
    if (seen <= f.SkipFirst)
        return nullptr;
    if (f.Times >= 0 && seen - f.SkipFirst > f.Times)
        return nullptr;
    return &f;
}

void TSimRecorder::ApplyFault(const TRecorderFault& f, TRecorderAnswer& ans, bool statusAnswer,
                              bool twoByteStatus) const
{
    switch (f.Mode) {
    case ERecorderFault::Silence: ans.Silent = true; break;
    case ERecorderFault::Status:
        // Commands whose table entry answers no status keep their normal answer.
        if (statusAnswer) {
            if (twoByteStatus)
                ans = Status2(static_cast<std::int16_t>(f.Value));
            else
                ans = Status1(static_cast<std::uint8_t>(f.Value));
        }
        break;
    case ERecorderFault::Short:
        // The answer is cut but never below zero: 5 bytes with Value 8 leave 0 bytes.
        ans.Data.resize(ans.Data.size() > static_cast<std::size_t>(f.Value)
                            ? ans.Data.size() - static_cast<std::size_t>(f.Value)
                            : 0);
        break;
    // Appends Value bytes of 0xEE.
    case ERecorderFault::Long: ans.Data.insert(ans.Data.end(), static_cast<std::size_t>(f.Value), 0xEE); break;
    case ERecorderFault::Empty: ans.Data.clear(); break;
    case ERecorderFault::Delay: ans.Delay = std::chrono::milliseconds(f.Value); break;
    default: break; // CutAt and OverPiece act inside the multi-packet reads
    }
}

} // namespace vro::sim
