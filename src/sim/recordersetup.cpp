// The live setup blocks (R/S 100..107 but 104 and 106), the settings
// directory (R 24, R 25) and the smart-sensor texts (R 50, R 51, R 52).
#include "sim/recorder.h"

#include "core/util/bytes.h"
#include "link/vro8commands.h"

#include <algorithm>
#include <cstring>

namespace vro::sim {

// Stores the live blocks as a new setup entry under a fresh handle and returns that handle;
// without a date the entry gets Now2000().
std::uint16_t TSimRecorder::AddSetup(const std::string& name, std::uint32_t number, std::optional<std::uint32_t> date)
{
    TLock l(mutex_);
    TSetup s{NextHandle(), name, number, date.value_or(Now2000()), blocks_};
    // Each stored entry carries its own name as the recording name, so that
    // a test can tell which setup landed where.
    PutText(s.Blocks[102], 14, 32, name);
    setups_.push_back(std::move(s));
    // The handle is read from the stored entry because s has been moved from.
    return setups_.back().Handle;
}

std::size_t TSimRecorder::SetupCount() const
{
    TLock l(mutex_);
    return setups_.size();
}

// An unknown block number gives an empty vector and, unlike operator[], adds no entry to blocks_.
std::vector<std::uint8_t> TSimRecorder::Block(std::uint8_t number) const
{
    TLock l(mutex_);
    auto it = blocks_.find(number);
    return it == blocks_.end() ? std::vector<std::uint8_t>{} : it->second;
}

// The live setup blocks in the recorder's own arrangement for its layout.
void TSimRecorder::InitBlocks()
{
    // Layout 5 has 5 sensor records and every other layout 12, each 60 bytes long, so the block is
    // 300 or 720 bytes.
    const int v = profile_.ComVersion;
    const std::size_t sensors = v == 5 ? 5 : 12;
    TByteString sensor(sensors * 60, 0);
    for (std::size_t i = 0; i < sensors; ++i) {
        const std::size_t o = i * 60;
        // Both 16-bit halves hold i + 1, so record 2 gets 0x00030003.
        PutLE<std::uint32_t>(sensor, o, 0x00010001u * static_cast<std::uint32_t>(i + 1)); // Factor
        // Layout 1 has no 4-byte sub-channel mask, so its fields sit 4 bytes earlier and the words
        // at 10 and 18 stay zero.
        if (v == 1) {
            PutLE<std::uint16_t>(sensor, o + 4, i < 4 ? 1 : 0); // ActiveState
            PutLE<std::uint16_t>(sensor, o + 6, 0);             // Mode
            PutLE<std::uint16_t>(sensor, o + 8, static_cast<std::uint16_t>(i % 3));
            // -100 is stored as its two's-complement word 0xFF9C; FollowSensorBlock reads it back
            // as a signed range.
            PutLE<std::uint16_t>(sensor, o + 12, static_cast<std::uint16_t>(-100));
            PutLE<std::uint16_t>(sensor, o + 14, 1000);
            PutLE<std::uint16_t>(sensor, o + 16, 1);
        } else {
            // Only record 4 gets a nonzero mask.
            PutLE<std::uint32_t>(sensor, o + 4, static_cast<std::uint32_t>(i == 4 ? 0x3 : 0)); // SubChannelMask
            PutLE<std::uint16_t>(sensor, o + 8, i < 4 ? 1 : 0);
            PutLE<std::uint16_t>(sensor, o + 10, 0);
            PutLE<std::uint16_t>(sensor, o + 12, static_cast<std::uint16_t>(i % 3));
            PutLE<std::uint16_t>(sensor, o + 14, static_cast<std::uint16_t>(-100));
            PutLE<std::uint16_t>(sensor, o + 16, 1000);
            PutLE<std::uint16_t>(sensor, o + 18, 1);
        }
        // Records are named by index, "Input A" for record 0 up to "Input L" for record 11.
        PutText(sensor, o + 20, 32, std::string("Input ") + static_cast<char>('A' + i));
        PutText(sensor, o + 52, 8, "bar");
    }
    blocks_[100] = sensor;
    // Each event takes a 32-byte slot, followed by one 4-byte word: 2 × 32 + 4 = 68 bytes on
    // layout 5 and 4 × 32 + 4 = 132 otherwise.
    TByteString trig(v == 5 ? 68 : 132, 0);
    const std::size_t events = v == 5 ? 2 : 4;
    for (std::size_t e = 0; e < events; ++e) {
        TSimTriggerEvent t{};
        // Only event 0 is active. Event e gets source e % 5, sensor e, sub-channel e + 1 and value
        // 100 · (e + 1), so event 1 has value 200.
        t.ActiveState = e == 0 ? 1 : 0;
        t.Source = static_cast<std::uint16_t>(e % 5);
        t.Sensor = static_cast<std::uint8_t>(e);
        t.SubChannel = static_cast<std::uint8_t>(e + 1);
        t.Value = static_cast<std::int16_t>(100 * (e + 1));
        auto b = WriteTriggerEvent(t);
        std::copy(b.begin(), b.end(), trig.begin() + static_cast<long>(e * 32));
    }
    // The word after the last slot, at offset 64 or 128, fills the block exactly.
    PutLE<std::uint32_t>(trig, events * 32, 1);
    blocks_[101] = trig;
    TByteString rec(48, 0);
    PutLE<std::uint32_t>(rec, 0, 17);
    PutLE<std::uint16_t>(rec, 4, 0);
    PutLE<std::uint16_t>(rec, 6, 5);
    PutLE<std::uint16_t>(rec, 8, 3);
    PutText(rec, 14, 32, "Recording");
    blocks_[102] = rec;
    TByteString disp(12, 0);
    PutLE<std::uint16_t>(disp, 0, 1);
    blocks_[103] = disp;
    TByteString base(12, 0);
    PutLE<std::uint16_t>(base, 4, 1);
    blocks_[105] = base;
    // The CAN block exists only on layout 4: 32 messages of 68 bytes plus 4 bytes make 2180.
    // Message m holds 0x100 + m at its start and the name "CAN m+1" at 28.
    if (v == 4) {
        TByteString can(2180, 0);
        for (std::size_t m = 0; m < 32; ++m) {
            PutLE<std::uint32_t>(can, m * 68, 0x100 + static_cast<std::uint32_t>(m));
            PutText(can, m * 68 + 28, 32, "CAN " + std::to_string(m + 1));
        }
        blocks_[107] = can;
    } else {
        // The block is erased on the other layouts so that AnswerReadBlock and AnswerWriteBlock
        // find no CAN block there.
        blocks_.erase(107);
    }
    // R 50: the sub-channel count of the smart sensor on each input with a flag.
    smartFlags_ = TByteString(v == 5 ? 3 : 4, 0);
    // Profile counts are clamped to 0..32, and copying stops at the shorter of the two lists.
    // Without a profile list, input B (index 1) gets one sub-channel.
    if (profile_.SmartSubChannels) {
        for (std::size_t i = 0; i < smartFlags_.size() && i < profile_.SmartSubChannels->size(); ++i)
            smartFlags_[i] = static_cast<std::uint8_t>(std::clamp((*profile_.SmartSubChannels)[i], 0, 32));
    } else {
        smartFlags_[1] = 1;
    }
    // The CAN input's flag is forced to 1 whatever the profile list says. The first two messages
    // are made active with range high 1000, 1 decimal and unit "bar".
    if (v == 4 && profile_.CanBusInput >= 0 && profile_.CanBusInput < 4) {
        const auto in = static_cast<std::size_t>(profile_.CanBusInput);
        smartFlags_[in] = 1;
        // The CAN-bus input carries no name of its own, so that its summary
        // is the sensor's text alone; messages 1 and 2 are on the bus.
        PutText(blocks_[100], in * 60 + 20, 32, "");
        // Block 107 exists here because v == 4 created it above.
        TByteString& can = blocks_[107];
        for (std::size_t m = 0; m < 2; ++m) {
            PutLE<std::uint16_t>(can, m * 68 + 20, 1);    // Active
            PutLE<std::uint16_t>(can, m * 68 + 24, 1000); // HiRange
            PutLE<std::uint16_t>(can, m * 68 + 26, 1);    // Decimals
            PutText(can, m * 68 + 60, 7, "bar");
        }
    }
    // Keeping the freshly built block lets FollowSensorBlock tell whether the sensor block has
    // since been written or loaded.
    defaultSensorBlock_ = blocks_[100];
    // This must run last, because it reads smartFlags_ and block 107, which are final only here.
    FollowSensorBlock();
}

namespace {

// The sensors the recorder finds on its inputs: the first four as the
// default list has them, the others a plain pressure sensor each.
TSimChannel SensorOnInput(std::size_t input, const std::vector<TSimChannel>& known)
{
    // Precondition: known holds at least four channels. Inputs from E on get range -100..6000, 1
    // decimal, and a name such as "Pressure E".
    if (input < 4)
        return known[input];
    const char letter = static_cast<char>('A' + input);
    return {-100, 6000, 1, static_cast<std::uint8_t>(input), 0, 0, std::string("Pressure ") + letter, "bar"};
}

// Cuts the field at its first NUL. When there is none, find gives npos and min keeps the whole
// width, so "bar\0\0\0\0\0" at width 8 gives "bar". Precondition: at + width <= b.size().
std::string TextAt(const TByteString& b, std::size_t at, std::size_t width)
{
    std::string t(reinterpret_cast<const char*>(b.data() + at), width);
    t.resize(std::min(t.find('\0'), t.size()));
    return t;
}

} // namespace

// Rebuilds channels_ from the live sensor block and clears extremes_ whenever the list is rebuilt.
// Nothing happens unless followSensors_ is set.
void TSimRecorder::FollowSensorBlock()
{
    if (!followSensors_)
        return;
    const TByteString& block = blocks_[100];
    // Unchanged block, no smart list, no CAN input and all twelve inputs A..L marked: the default
    // list applies as it stands.
    if (block == defaultSensorBlock_ && !profile_.SmartSubChannels && profile_.CanBusInput < 0 &&
        (profile_.SensorInputs & 0xFFF) == 0xFFF) {
        channels_ = DefaultChannels();
        extremes_.clear();
        return;
    }
    const std::vector<TSimChannel> known = DefaultChannels();
    const int v = profile_.ComVersion;
    // The record count is also limited by the bytes present, so a 300-byte block gives 5 records
    // even on layout 3.
    const std::size_t records = std::min<std::size_t>(v == 5 ? 5 : 12, block.size() / 60);
    // Counter records are record 3 on layout 5 and records 8..9 otherwise. Calculated records
    // start at 4 or 10. Both use their own fields even in mode 0.
    const std::size_t counterFirst = v == 5 ? 3 : 8, counterLast = v == 5 ? 3 : 9;
    const std::size_t calculatedFirst = v == 5 ? 4 : 10;
    // Field positions of the recorder's record: layout 1 has no sub-channel mask.
    const std::size_t activeAt = v == 1 ? 4 : 8, modeAt = v == 1 ? 6 : 10, loAt = v == 1 ? 12 : 14;
    std::vector<TSimChannel> out;
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t o = i * 60;
        // A record whose active word is 0 gives no channel at all.
        if (GetU16(block, o + activeAt) == 0)
            continue;
        const auto input = static_cast<std::uint8_t>(i);
        // Layout 1 never counts as smart, so offset 4 (its active word) is never read as a mask.
        const std::uint8_t subs = v > 1 && i < smartFlags_.size() ? smartFlags_[i] : 0;
        // The CAN input is handled before any smart count, even though its flag is 1.
        if (v == 4 && static_cast<int>(i) == profile_.CanBusInput) {
            // The CAN bus: one channel per active message, as the message describes it.
            const TByteString& can = blocks_[107];
            // The size check stops at the last whole 68-byte message if a piecewise write left the
            // block shorter.
            for (std::size_t m = 0; m < 32 && (m + 1) * 68 <= can.size(); ++m) {
                const std::size_t c = m * 68;
                if (GetU16(can, c + 20) == 0)
                    continue;
                out.push_back({static_cast<std::int16_t>(GetU16(can, c + 22)),
                               static_cast<std::int16_t>(GetU16(can, c + 24)), GetU16(can, c + 26), input,
                               static_cast<std::uint8_t>(m + 1), 0, TextAt(can, c + 28, 32), TextAt(can, c + 60, 7)});
            }
            continue;
        }
        if (subs > 0) {
            // A smart sensor: its sub-channels that the mask leaves on.
            const std::uint32_t mask = GetU32(block, o + 4);
            // A set bit j removes sub-channel j + 1. With 3 sub-channels and mask 0x2,
            // sub-channels 1 and 3 remain.
            for (std::uint8_t j = 0; j < subs; ++j)
                if (j >= 32 || !((mask >> j) & 1u))
                    out.push_back(
                        {-1, 250, 0, input, static_cast<std::uint8_t>(j + 1), 0,
                         "Smart " + std::string(1, static_cast<char>('A' + i)) + " sub " + std::to_string(j + 1),
                         "bar"});
            continue;
        }
        const bool counter = i >= counterFirst && i <= counterLast;
        const bool calculated = i >= calculatedFirst;
        // Range low at loAt, high at loAt + 2, decimals at loAt + 4. Counter records get 4 in the
        // sixth field instead of 0.
        if (GetU16(block, o + modeAt) == 1 || counter || calculated) {
            // The record's own range, decimals, unit and name.
            out.push_back({static_cast<std::int16_t>(GetU16(block, o + loAt)),
                           static_cast<std::int16_t>(GetU16(block, o + loAt + 2)), GetU16(block, o + loAt + 4), input,
                           0, static_cast<std::int16_t>(counter ? 4 : 0), TextAt(block, o + 20, 32),
                           TextAt(block, o + 52, 8)});
            continue;
        }
        // Remaining records (mode 0) give the plugged-in sensor only if their bit is set in
        // SensorInputs. For example, 0b101 allows inputs A and C.
        if ((profile_.SensorInputs >> i) & 1u)
            out.push_back(SensorOnInput(i, known));
    }
    channels_ = std::move(out);
    extremes_.clear();
}

TRecorderAnswer TSimRecorder::AnswerLoadSetup(const TCall& c)
{
    // The payload must be exactly a 2-byte handle, otherwise status 2. An unknown handle gives
    // status 3.
    if (c.Data.size() != 2)
        return Status2(2);
    const std::uint16_t h = GetU16(c.Data, 0);
    for (const auto& s : setups_)
        if (s.Handle == h) {
            // Blocks that are absent from the entry keep their live contents.
            for (const auto& [k, b] : s.Blocks)
                blocks_[k] = b;
            FollowSensorBlock();
            return Status2(0);
        }
    return Status2(3);
}

TRecorderAnswer TSimRecorder::AnswerSaveSetup(const TCall& c)
{
    const int v = profile_.ComVersion;
    const auto d = c.Data;
    // The payload is a 32-byte name, followed on layouts 2..5 by a 4-byte number.
    const std::size_t want = v == 1 ? 32 : 36;
    if (d.size() != want)
        return Status2(2);
    std::string name(reinterpret_cast<const char*>(d.data()), 32);
    // The name is cut at its first NUL; a name without one keeps all 32 bytes, because the
    // std::string stays terminated past its size.
    name.resize(std::strlen(name.c_str()));
    // Layout 1 numbers entries by count, so with two entries stored the next one gets 3.
    const std::uint32_t number = v == 1 ? static_cast<std::uint32_t>(setups_.size() + 1) : GetU32(d, 32);
    // A name and number already stored (numbered layouts): that entry is replaced.
    if (v > 1)
        for (auto& old : setups_)
            if (old.Name == name && old.Number == number) {
                old.Blocks = blocks_;
                old.Date = Now2000();
                return Status2(0);
            }
    TSetup s{NextHandle(), name, number, Now2000(), blocks_};
    setups_.push_back(std::move(s));
    return Status2(0);
}

TRecorderAnswer TSimRecorder::AnswerSmartFlags(const TCall&)
{
    // Layout 1 gets an empty answer.
    if (profile_.ComVersion == 1)
        return {};
    return Data(smartFlags_);
}

TRecorderAnswer TSimRecorder::AnswerSubChannelText(const TCall& c)
{
    if (c.Data.size() != 2)
        return {};
    // Data[0] is the input and Data[1] the sub-channel, so {1, 3} gives "Sub B3 pressure". The
    // modulo keeps the letter within A..Z.
    std::string t =
        "Sub " + std::string(1, static_cast<char>('A' + c.Data[0] % 26)) + std::to_string(c.Data[1]) + " pressure";
    return Data(TByteString(t.begin(), t.end()));
}

TRecorderAnswer TSimRecorder::AnswerSmartSensorText(const TCall& c)
{
    if (c.Data.size() != 1)
        return {};
    TByteString b(16, 0);
    // CanBusInput is -1 when unset, which no byte value equals. Other inputs read, for example,
    // "DVX-P A 600bar" for input 0.
    if (profile_.ComVersion == 4 && c.Data[0] == profile_.CanBusInput)
        PutText(b, 0, 14, "CAN-Bus");
    else
        PutText(b, 0, 14, "DVX-P " + std::string(1, static_cast<char>('A' + c.Data[0] % 26)) + " 600bar");
    return Data(std::move(b));
}

TRecorderAnswer TSimRecorder::AnswerReadBlock(const TCall& c)
{
    // The sensor and CAN blocks are read in pieces; the CAN block exists in layout 4 only.
    if (c.Number == vro8::kSensorBlock || c.Number == vro8::kCanBlock) {
        auto it = blocks_.find(c.Number);
        if (it == blocks_.end())
            return Silence();
        return ReadPiece(it->second, c);
    }
    // operator[] adds an empty block for an unknown number and answers with it.
    return Data(blocks_[c.Number]);
}

TRecorderAnswer TSimRecorder::AnswerWriteBlock(const TCall& c)
{
    // Outside layout 4 a CAN write is answered with silence and nothing changes.
    if (c.Number == vro8::kCanBlock && profile_.ComVersion != 4)
        return Silence();
    if (c.Number == vro8::kSensorBlock || c.Number == vro8::kCanBlock) {
        TRecorderAnswer answer = WritePiece(blocks_[c.Number], c.Data);
        FollowSensorBlock();
        return answer;
    }
    TByteString& block = blocks_[c.Number];
    // Other blocks are only written whole; a length mismatch gives status 1 and leaves the block
    // as it was.
    if (c.Data.size() != block.size())
        return Status1(1);
    block.assign(c.Data.begin(), c.Data.end());
    return Status1(0);
}

} // namespace vro::sim
