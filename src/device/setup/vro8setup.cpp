/*
 * Moves a VRO8 recorder's setup between the recorder's setup blocks, XML setup files and readable
 * description texts. A TVro8Setup either wraps a device, taking its ComVersion and setup blocks,
 * or stands alone with a layout version from 1 to 5 fixed at construction. Recorder transfers go
 * through RequireDevice. File output goes through Layout, and both refuse when no usable layout is
 * known. The whole-setup reads (ReadAll and both Load methods) fill a copy of Data and assign it
 * only after every step succeeded, so a thrown error leaves Data as it was. WriteSetup and
 * ReadSetup define the XML form: one Setupconfiguration root with a section per block and one
 * bodyless element per record. The description methods turn Data's fields into numbered texts,
 * using the device callbacks for channel ranges and smart-sensor texts.
 */
#include "device/setup/vro8setup.h"

#include "core/text/texts.h"
#include "core/util/atomicfile.h"
#include "core/values/dvxdatautils.h"
#include "core/values/dvxdatetime.h"
#include "core/values/vro8utils.h"
#include "core/xml/xmlstream.h"
#include "device/vro8device.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <limits>

namespace vro {

namespace {

// Text base + value, computed without overflow; a value beyond the intended
// range gives whatever text that number has ("TextErr-n" beyond the table).
std::string TextAt(int base, std::int64_t value)
{
    // Summing in 64 bits keeps a large or negative value from wrapping before the range check;
    // e.g. base 808 with value 3 looks up text 811.
    const std::int64_t n = static_cast<std::int64_t>(base) + value;
    if (n < INT_MIN || n > INT_MAX)
        return "TextErr-" + std::to_string(n);
    return text(static_cast<int>(n));
}

// Wraps a name in double quotes for the descriptions; nothing inside is escaped.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Produces "lo .. hi unit", each end formatted from its raw value with the given number of
// decimals.
std::string RangeText(std::int32_t lo, std::int32_t hi, int decimals, const std::string& unit)
{
    return RawToTextPlain(lo, decimals) + " .. " + RawToTextPlain(hi, decimals) + " " + unit;
}

// Range text taken from a channel the recorder reports, with the channel's unit passed through
// DvxTrim.
std::string ChannelRangeText(const TVro8ChannelDescription& c)
{
    return RangeText(c.LoRange, c.HiRange, c.Decimals, DvxTrim(c.Unit));
}

std::string FixText(int decimals, std::int64_t raw)
{
    // Decimal counts outside 0..8 are never handed to the fixed-point converter; the raw value is
    // narrowed to 32 bits for the plain formatter instead.
    if (decimals < 0 || decimals > 8)
        return RawToTextPlain(static_cast<std::int32_t>(raw), decimals); // "---"
    return ConvertDvxFixValueToStr(decimals, true, raw);
}

} // namespace

// Binds the channel lookup and the smart-sensor text to the attached device; the description
// methods call them through these std::function members and test them for emptiness first.
TVro8Setup::TVro8Setup(TVro8Device& device) : device_(&device)
{
    FindChannel = [this](int input, int sub) -> std::optional<TVro8ChannelDescription> {
        const std::int32_t a = device_->Measurement.FindChannel(input, sub);
        // A negative index from the device means no channel exists for that input and sub-channel,
        // reported as an empty optional.
        if (a < 0)
            return std::nullopt;
        return device_->Measurement.Channel(a);
    };
    SmartSensorText = [this](int input) { return device_->SetupBlocks.SmartSensorText(input); };
}

// The version is checked here, so a detached setup always holds a known layout; recorder methods
// still refuse through RequireDevice, since no device is attached.
TVro8Setup::TVro8Setup(int comVersion) : comVersion_(comVersion)
{
    if (comVersion < 1 || comVersion > 5)
        throw EVro8SetupBlock("Layout version " + std::to_string(comVersion) + " is not supported");
}

// An attached device's version takes precedence over the stored one, so the result follows the
// recorder once it is identified.
int TVro8Setup::ComVersion() const { return device_ ? device_->ComVersion() : comVersion_; }

int TVro8Setup::Layout() const
{
    const int v = ComVersion();
    // Only versions 1 to 5 are known layouts; anything else is reported as an unidentified
    // recorder, which makes SaveToString, SaveToFile and both Load methods refuse.
    if (v < 1 || v > 5)
        throw EVro8Device(EVro8Status::NotIdentified, "The recorder has not been identified");
    return v;
}

// Gate for every recorder transfer; a detached setup and an unidentified device raise different
// exception types, so callers can tell the two cases apart.
TVro8Device& TVro8Setup::RequireDevice() const
{
    if (!device_)
        throw EVro8SetupBlock("This setup is not attached to a recorder");
    if (!device_->Identified())
        throw EVro8Device(EVro8Status::NotIdentified, "The recorder has not been identified");
    return *device_;
}

// ---- recorder ----------------------------------------------------------------------------------

void TVro8Setup::ReadInto(TVro8SetupData& d)
{
    // Decodes straight into the caller's object, which may be left partly filled if a block read
    // throws; ReadAll passes a copy for that reason.
    TVro8Device& dev = RequireDevice();
    const int v = dev.ComVersion();
    TVro8SetupBlocks& b = dev.SetupBlocks;
    // Sensor and trigger decoding depends on the layout version v; the other blocks are decoded
    // the same way on every layout.
    d.Sensors.Decode(v, b.ReadBlock(EVro8Block::Sensor));
    d.Triggers.Decode(v, b.ReadBlock(EVro8Block::Trigger));
    d.Recording.Decode(b.ReadBlock(EVro8Block::Recording));
    d.Base.Decode(b.ReadBlock(EVro8Block::Base));
    d.Display.Decode(b.ReadBlock(EVro8Block::Display));
    // Smart flags are applied after the sensor block is decoded, so they land on the fresh
    // records; layout 1 has no flags to read and gets an empty list.
    if (v > 1)
        d.Sensors.TakeSmartFlags(v, b.ReadSmartFlags());
    else
        d.Sensors.TakeSmartFlags(v, {});
    // Only layout 4 has a CAN block on the recorder; on other layouts d.Can keeps what it held.
    if (v == 4)
        d.Can.Decode(b.ReadBlock(EVro8Block::Can));
}

void TVro8Setup::ReadAll()
{
    // Works on a copy so an exception from any block read leaves Data untouched; the copy also
    // keeps Data's CAN part on layouts without a CAN block.
    TVro8SetupData next = Data;
    ReadInto(next);
    Data = next;
}

void TVro8Setup::WriteAll()
{
    // Writes the blocks in the order ReadInto reads them; smart flags are only ever read, never
    // written. Blocks are sent one at a time, so a failure partway leaves the earlier ones already
    // on the recorder.
    TVro8Device& dev = RequireDevice();
    const int v = dev.ComVersion();
    TVro8SetupBlocks& b = dev.SetupBlocks;
    b.WriteBlock(EVro8Block::Sensor, Data.Sensors.Encode(v));
    b.WriteBlock(EVro8Block::Trigger, Data.Triggers.Encode(v));
    b.WriteBlock(EVro8Block::Recording, Data.Recording.Encode());
    b.WriteBlock(EVro8Block::Base, Data.Base.Encode());
    b.WriteBlock(EVro8Block::Display, Data.Display.Encode());
    // CAN data is sent only on layout 4, the same rule ReadBlock and WriteBlock apply.
    if (v == 4)
        b.WriteBlock(EVro8Block::Can, Data.Can.Encode());
}

void TVro8Setup::ReadBlock(EVro8Block block)
{
    TVro8Device& dev = RequireDevice();
    const int v = dev.ComVersion();
    TVro8SetupBlocks& b = dev.SetupBlocks;
    switch (block) {
    case EVro8Block::Sensor: {
        // Sensor and trigger blocks decode into a copy first, so a failed block or flag read
        // leaves that part of Data unchanged; the other blocks decode straight into Data.
        TVro8SensorSetup next = Data.Sensors;
        next.Decode(v, b.ReadBlock(block));
        // Re-reading the sensor block also refreshes the smart flags, as ReadInto does.
        next.TakeSmartFlags(v, v > 1 ? b.ReadSmartFlags() : std::vector<std::uint8_t>{});
        Data.Sensors = next;
        break;
    }
    case EVro8Block::Trigger: {
        TVro8TriggerSetup next = Data.Triggers;
        next.Decode(v, b.ReadBlock(block));
        Data.Triggers = next;
        break;
    }
    case EVro8Block::Recording: Data.Recording.Decode(b.ReadBlock(block)); break;
    case EVro8Block::Base: Data.Base.Decode(b.ReadBlock(block)); break;
    case EVro8Block::Display: Data.Display.Decode(b.ReadBlock(block)); break;
    case EVro8Block::Can:
        // Checked before any recorder access, so asking for CAN on another layout sends nothing.
        if (v != 4)
            throw EVro8SetupBlock("The CAN block exists on layout 4 only");
        Data.Can.Decode(b.ReadBlock(block));
        break;
    }
}

void TVro8Setup::WriteBlock(EVro8Block block)
{
    TVro8Device& dev = RequireDevice();
    const int v = dev.ComVersion();
    TVro8SetupBlocks& b = dev.SetupBlocks;
    // Each case encodes only the requested block from Data; the CAN case refuses other layouts
    // before anything is sent.
    switch (block) {
    case EVro8Block::Sensor: b.WriteBlock(block, Data.Sensors.Encode(v)); break;
    case EVro8Block::Trigger: b.WriteBlock(block, Data.Triggers.Encode(v)); break;
    case EVro8Block::Recording: b.WriteBlock(block, Data.Recording.Encode()); break;
    case EVro8Block::Base: b.WriteBlock(block, Data.Base.Encode()); break;
    case EVro8Block::Display: b.WriteBlock(block, Data.Display.Encode()); break;
    case EVro8Block::Can:
        if (v != 4)
            throw EVro8SetupBlock("The CAN block exists on layout 4 only");
        b.WriteBlock(block, Data.Can.Encode());
        break;
    }
}

void TVro8Setup::ReadSmartFlags()
{
    TVro8Device& dev = RequireDevice();
    const int v = dev.ComVersion();
    // Only the smart flags in Data.Sensors change; on layout 1 they are set from an empty list.
    Data.Sensors.TakeSmartFlags(v, v > 1 ? dev.SetupBlocks.ReadSmartFlags() : std::vector<std::uint8_t>{});
}

void TVro8Setup::SaveToDirectory(const std::string& name, std::uint32_t number)
{
    // Data is written to the recorder first, so the saved entry holds this object's setup rather
    // than whatever the recorder held before.
    WriteAll();
    RequireDevice().SetupBlocks.SaveToDirectory(name, number);
}

void TVro8Setup::LoadFromDirectory(int index)
{
    // The recorder loads the directory entry first; ReadAll then fetches the resulting blocks and
    // leaves Data unchanged if that read fails.
    RequireDevice().SetupBlocks.LoadFromDirectory(index);
    ReadAll();
}

// ---- setup files -------------------------------------------------------------------------------

namespace {

// Emits the setup as one Setupconfiguration element whose ComVersion attribute is the layout v;
// each record's attributes are added before the EmptyElement call that writes them.
void WriteSetup(TXmlWriter& w, const TVro8SetupData& d, int v)
{
    w.BeginElement("Setupconfiguration");
    w.AddIntAttribute("ComVersion", v);
    w.BeginElement("SensorSetup");
    for (int i = 0; i < TVro8SensorSetup::kRecords; ++i) {
        const TVro8SensorSetupWrapper s = d.Sensors.Sensor(i);
        w.AddIntAttribute("LoRange", s.LoRange());
        w.AddIntAttribute("HiRange", s.HiRange());
        w.AddStringAttribute("MUnit", s.MUnit());
        w.AddStringAttribute("Name", s.Name());
        w.AddIntAttribute("Decimals", s.Decimals());
        // Flags are written as 0 or 1; ReadSetup treats only exactly 1 as on.
        w.AddIntAttribute("ActiveState", s.ActiveState() ? 1 : 0);
        w.AddIntAttribute("Factor", s.Factor());
        w.AddIntAttribute("SubChannelMask", s.SubChannelMask());
        w.AddIntAttribute("Mode", s.Mode());
        // The signal code is stored twice, converted from layout v into the layout 2 and layout 4
        // numbering. ReadSetup prefers Signal2 and falls back to Signal.
        w.AddIntAttribute("Signal", ConvertSignal(s.Signal(), v, 2, s.Letter()));
        w.AddIntAttribute("Signal2", ConvertSignal(s.Signal(), v, 4, s.Letter()));
        w.EmptyElement("Sensor");
    }
    w.EndElement("SensorSetup");

    w.BeginElement("TriggerSetup");
    for (int e = 0; e < TVro8TriggerSetup::kEvents; ++e) {
        const TVro8TriggerEventWrapper t = d.Triggers.Event(e);
        w.AddIntAttribute("ActiveState", t.ActiveState() ? 1 : 0);
        w.AddIntAttribute("Source", t.Source());
        w.AddIntAttribute("Input", t.Input());
        w.AddIntAttribute("Edge", t.Edge());
        w.AddIntAttribute("Sensor", t.Sensor());
        w.AddIntAttribute("SubChannel", t.SubChannel());
        w.AddIntAttribute("Value", t.Value());
        w.AddIntAttribute("Direction", t.Direction());
        w.AddIntAttribute("HiLimit", t.HiLimit());
        w.AddIntAttribute("LoLimet", t.LoLimet());
        w.AddIntAttribute("Count", t.Count());
        w.AddIntAttribute("Distance", t.Distance());
        w.AddIntAttribute("StartMode", t.StartMode());
        w.AddDateTimeAttribute("StartDate", t.StartDateValue());
        w.AddDateTimeAttribute("StartTime", t.StartTimeValue());
        w.EmptyElement("Trigger");
    }
    // The combination is its own element, written after all Trigger elements inside TriggerSetup.
    w.AddIntAttribute("Combination", d.Triggers.Combination());
    w.EmptyElement("TriggerCombination");
    w.EndElement("TriggerSetup");

    const TVro8RecordingSetup& r = d.Recording;
    w.BeginElement("RecordingSetup");
    w.AddIntAttribute("RecordingType", r.RecordingType());
    w.AddIntAttribute("SampleRate", r.SampleRate());
    w.AddIntAttribute("SimpleCurvMode", r.SimpleCurvMode());
    w.AddIntAttribute("Duration", r.Duration());
    w.AddStringAttribute("RecordingName", r.RecordingName());
    w.AddIntAttribute("TriggerPosition", r.TriggerPosition());
    w.AddIntAttribute("RecordingNumber", r.RecordingNumber());
    w.EmptyElement("RecordingSetupData");
    w.EndElement("RecordingSetup");

    w.BeginElement("BaseSetup");
    w.AddIntAttribute("FlowUnit", d.Base.FlowUnit());
    w.AddIntAttribute("PreassureUnit", d.Base.PreassureUnit());
    w.AddIntAttribute("TemperatureUnit", d.Base.TemperatureUnit());
    w.EmptyElement("BaseSetupData");
    w.EndElement("BaseSetup");

    w.BeginElement("DisplaySetup");
    w.AddIntAttribute("Bar", d.Display.Bar());
    w.AddIntAttribute("Filter", d.Display.Filter());
    w.AddIntAttribute("Kind", d.Display.Kind());
    w.AddIntAttribute("MinMax", d.Display.MinMax());
    w.EmptyElement("DisplaySetupData");
    w.EndElement("DisplaySetup");

    // Written for layouts 3 to 5. The recorder exchanges a CAN block only on layout 4, so on 3 and
    // 5 this saves whatever Data.Can holds.
    if (v > 2) {
        w.BeginElement("CanSetup");
        for (int m = 0; m < TVro8CanSetup::kMessages; ++m) {
            const TVro8CanMessageSetupWrapper c = d.Can.Message(m);
            w.AddIntAttribute("MessageId", c.MessageId());
            w.AddIntAttribute("LoRawRange", c.LoRawRange());
            w.AddIntAttribute("HiRawRange", c.HiRawRange());
            w.AddIntAttribute("DataOffset", c.DataOffset());
            w.AddIntAttribute("DataFormat", c.DataFormat());
            w.AddIntAttribute("FrameFormat", c.FrameFormat());
            w.AddIntAttribute("ByteOrder", c.ByteOrder());
            // Unlike the other flags, Active is a boolean attribute, and ReadSetup reads it back
            // with ReadBool.
            w.AddBoolAttribute("Active", c.Active());
            w.AddIntAttribute("LoRange", c.LoRange());
            w.AddIntAttribute("HiRange", c.HiRange());
            w.AddIntAttribute("Decimals", c.Decimals());
            w.AddStringAttribute("Name", c.Name());
            w.AddStringAttribute("Unit", c.Unit());
            w.EmptyElement("CanSetupData");
        }
        w.EndElement("CanSetup");
    }
    w.EndElement("Setupconfiguration");
}

// An integer attribute for a field of `bits` width. Absent, empty or not a
// number: the default 0 (the reader's rule). A number that does not fit the
// field in either its signed or its unsigned reading refuses the file.
template <typename T>
T FieldInt(const TXmlReader& r, std::string_view name)
{
    constexpr int bits = static_cast<int>(sizeof(T) * 8);
    std::string_view t = r.GetAttribute(name);
    // from_chars rejects a leading plus, so one is stripped; a lone "+" then counts as empty and
    // yields 0.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return 0;
    std::int64_t v = 0;
    // Parsed as a 64-bit integer. Leading blanks make the parse fail and trailing text stops it
    // early; both cases fall back to 0 below.
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Only a complete number too large for 64 bits is an error; an out-of-range digit run followed
    // by other text counts as not a number.
    if (ec == std::errc::result_out_of_range && p == t.data() + t.size())
        throw EVro8SetupFile("Setup file: the value of " + std::string(name) + " is too large");
    if (ec != std::errc() || p != t.data() + t.size())
        return 0;
    // The window admits both readings: for a 16-bit field lo is -32768 and hi 65535, so "-1" and
    // "65535" pass while "70000" throws. For 64-bit fields hi is capped at the int64 maximum,
    // since 2^64 - 1 cannot be formed in int64.
    const std::int64_t lo = -(std::int64_t{1} << (bits - 1));
    const std::int64_t hi = bits >= 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << bits) - 1;
    if (v < lo || v > hi)
        throw EVro8SetupFile("Setup file: the value " + std::to_string(v) + " of " + std::string(name) +
                             " does not fit its field");
    // Going through uint64 keeps the two's-complement bit pattern: "-1" for a uint16_t field
    // becomes 65535, and "40000" for an int16_t field becomes -25536.
    return static_cast<T>(static_cast<std::uint64_t>(v));
}

// A signal code: any number; one beyond the input's list converts to 0.
int Code(const TXmlReader& r, std::string_view name)
{
    // Negative codes and codes above INT_MAX become -1 rather than being truncated to an unrelated
    // int.
    const std::int64_t c = r.ReadInt64(name, 0);
    return c < 0 || c > INT_MAX ? -1 : static_cast<int>(c);
}

std::uint32_t FieldDate(const TXmlReader& r, std::string_view name)
{
    // A missing or unreadable date defaults to 0 before conversion, and the stamp is narrowed to
    // the 32-bit field.
    return static_cast<std::uint32_t>(DateTimeToStamp(r.ReadDateTime(name, 0)));
}

// Reads items until the end tag `name` (the container's own start tag was
// just read), calling `each` for every item.
template <typename F>
void Children(TXmlReader& r, std::string_view name, F each)
{
    // Every node inside the container is passed to each, including nested tags and the end tags of
    // child elements, so each must ignore what it does not want. Only an end tag carrying the
    // container's name stops the loop.
    for (;;) {
        r.ReadNext();
        if (r.Kind() == xkEndTag && r.Name() == name)
            return;
        each();
    }
}

bool IsElement(const TXmlReader& r, std::string_view name)
{
    // Accepts a child written as a start tag, an empty element or a text element; in the start-tag
    // form, its later end tag reaches each as a separate node and fails this test.
    return r.Name() == name && (r.Kind() == xkStartTag || r.Kind() == xkEmpty || r.Kind() == xkTextElement);
}

void ReadSetup(TXmlReader& r, TVro8SetupData& d, int v)
{
    // Skips everything before the root start tag; running out of input first becomes a setup-file
    // error.
    try {
        do
            r.ReadNext();
        while (!(r.Kind() == xkStartTag && r.Name() == "Setupconfiguration"));
    } catch (const EXmlEndOfInput&) {
        throw EVro8SetupFile("Setup file: no Setupconfiguration element");
    }
    for (;;) {
        r.ReadNext();
        const std::string name = r.Name();
        if (r.Kind() == xkEndTag && name == "Setupconfiguration")
            return;
        // Only a start tag has children; an empty container sets nothing.
        if (r.Kind() != xkStartTag)
            continue;
        if (name == "SensorSetup") {
            // Sensor records fill slots 0, 1, 2 and so on in file order. Slots with no record in
            // the file keep the values d already held, while a missing attribute in a present
            // record sets that field to 0 or empty.
            int next = 0;
            Children(r, name, [&] {
                if (!IsElement(r, "Sensor") || next >= TVro8SensorSetup::kRecords)
                    return; // records beyond the twelfth are ignored
                TVro8SensorSetupWrapper s = d.Sensors.Sensor(next++);
                s.SetLoRange(FieldInt<std::int16_t>(r, "LoRange"));
                s.SetHiRange(FieldInt<std::int16_t>(r, "HiRange"));
                s.SetMUnit(r.ReadString("MUnit", ""));
                s.SetName(r.ReadString("Name", ""));
                s.SetDecimals(FieldInt<std::uint16_t>(r, "Decimals"));
                // Only the number 1 switches the sensor on; any other value leaves it off.
                s.SetActiveState(r.ReadInt64("ActiveState", 0) == 1);
                s.SetFactor(FieldInt<std::uint32_t>(r, "Factor"));
                s.SetSubChannelMask(FieldInt<std::int32_t>(r, "SubChannelMask"));
                s.SetMode(FieldInt<std::uint16_t>(r, "Mode"));
                // Signal2, in layout 4 numbering, is preferred, with Signal in layout 2 numbering
                // as the fallback. Both are converted to this setup's layout v, not to the file's
                // ComVersion.
                const int code = r.HasAttribute("Signal2") ? ConvertSignal(Code(r, "Signal2"), 4, v, s.Letter())
                                                           : ConvertSignal(Code(r, "Signal"), 2, v, s.Letter());
                s.SetSignal(static_cast<std::uint16_t>(code));
            });
        } else if (name == "TriggerSetup") {
            int next = 0;
            Children(r, name, [&] {
                // The combination may appear anywhere among the triggers and does not use up a
                // trigger slot.
                if (IsElement(r, "TriggerCombination")) {
                    d.Triggers.SetCombination(FieldInt<std::uint32_t>(r, "Combination"));
                    return;
                }
                if (!IsElement(r, "Trigger") || next >= TVro8TriggerSetup::kEvents)
                    return; // events beyond the fourth are ignored
                TVro8TriggerEventWrapper t = d.Triggers.Event(next++);
                t.SetActiveState(r.ReadInt64("ActiveState", 0) == 1);
                t.SetSource(FieldInt<std::uint16_t>(r, "Source"));
                t.SetInput(FieldInt<std::uint16_t>(r, "Input"));
                t.SetEdge(FieldInt<std::uint16_t>(r, "Edge"));
                t.SetSensor(FieldInt<std::uint8_t>(r, "Sensor"));
                t.SetSubChannel(FieldInt<std::uint8_t>(r, "SubChannel"));
                t.SetValue(FieldInt<std::int16_t>(r, "Value"));
                t.SetDirection(FieldInt<std::uint16_t>(r, "Direction"));
                t.SetHiLimit(FieldInt<std::int16_t>(r, "HiLimit"));
                t.SetLoLimet(FieldInt<std::int16_t>(r, "LoLimet"));
                t.SetCount(FieldInt<std::uint16_t>(r, "Count"));
                t.SetDistance(FieldInt<std::uint16_t>(r, "Distance"));
                t.SetStartMode(FieldInt<std::uint16_t>(r, "StartMode"));
                t.SetStartDate(FieldDate(r, "StartDate"));
                t.SetStartTime(FieldDate(r, "StartTime"));
            });
        } else if (name == "RecordingSetup") {
            // Each RecordingSetupData element overwrites the recording fields, so with several
            // elements the last one wins; the base and display sections below follow the same
            // rule.
            Children(r, name, [&] {
                if (!IsElement(r, "RecordingSetupData"))
                    return;
                TVro8RecordingSetup& s = d.Recording;
                s.SetRecordingType(FieldInt<std::uint16_t>(r, "RecordingType"));
                s.SetSampleRate(FieldInt<std::uint16_t>(r, "SampleRate"));
                s.SetSimpleCurvMode(FieldInt<std::uint16_t>(r, "SimpleCurvMode"));
                s.SetDuration(FieldInt<std::uint16_t>(r, "Duration"));
                s.SetRecordingName(r.ReadString("RecordingName", ""));
                s.SetTriggerPosition(FieldInt<std::uint16_t>(r, "TriggerPosition"));
                s.SetRecordingNumber(FieldInt<std::uint32_t>(r, "RecordingNumber"));
            });
        } else if (name == "BaseSetup") {
            Children(r, name, [&] {
                if (!IsElement(r, "BaseSetupData"))
                    return;
                d.Base.SetFlowUnit(FieldInt<std::uint16_t>(r, "FlowUnit"));
                d.Base.SetPreassureUnit(FieldInt<std::uint16_t>(r, "PreassureUnit"));
                d.Base.SetTemperatureUnit(FieldInt<std::uint16_t>(r, "TemperatureUnit"));
            });
        } else if (name == "DisplaySetup") {
            Children(r, name, [&] {
                if (!IsElement(r, "DisplaySetupData"))
                    return;
                d.Display.SetBar(FieldInt<std::uint16_t>(r, "Bar"));
                d.Display.SetFilter(FieldInt<std::uint16_t>(r, "Filter"));
                d.Display.SetKind(FieldInt<std::uint16_t>(r, "Kind"));
                d.Display.SetMinMax(FieldInt<std::uint16_t>(r, "MinMax"));
            });
        } else if (name == "CanSetup") {
            // CAN messages are read whenever the section is present, whatever the layout, and fill
            // slots in file order like the sensors.
            int next = 0;
            Children(r, name, [&] {
                if (!IsElement(r, "CanSetupData") || next >= TVro8CanSetup::kMessages)
                    return; // messages beyond the 32nd are ignored
                TVro8CanMessageSetupWrapper c = d.Can.Message(next++);
                c.SetMessageId(FieldInt<std::uint32_t>(r, "MessageId"));
                c.SetLoRawRange(FieldInt<std::int32_t>(r, "LoRawRange"));
                c.SetHiRawRange(FieldInt<std::int32_t>(r, "HiRawRange"));
                c.SetDataOffset(FieldInt<std::uint16_t>(r, "DataOffset"));
                c.SetDataFormat(FieldInt<std::uint16_t>(r, "DataFormat"));
                c.SetFrameFormat(FieldInt<std::uint16_t>(r, "FrameFormat"));
                c.SetByteOrder(FieldInt<std::uint16_t>(r, "ByteOrder"));
                // Absent or unreadable, Active defaults to false.
                c.SetActive(r.ReadBool("Active", false));
                c.SetLoRange(FieldInt<std::int16_t>(r, "LoRange"));
                c.SetHiRange(FieldInt<std::int16_t>(r, "HiRange"));
                c.SetDecimals(FieldInt<std::uint16_t>(r, "Decimals"));
                // A blank when the attribute is missing; an empty one stays empty.
                c.SetName(r.HasAttribute("Name") ? r.ReadString("Name", "") : std::string(" "));
                c.SetUnit(r.HasAttribute("Unit") ? r.ReadString("Unit", "") : std::string(" "));
            });
        }
    }
}

} // namespace

std::string TVro8Setup::SaveToString() const
{
    TXmlWriter w;
    // Layout() throws for an unidentified recorder before anything is written, so no partial XML
    // is returned.
    WriteSetup(w, Data, Layout());
    return w.TakeBuffer();
}

void TVro8Setup::SaveToFile(const std::filesystem::path& path) const
{
    // The layout is checked before the file is opened. Commit is reached only after the whole
    // document was written, so an exception in WriteSetup never commits.
    const int v = Layout();
    TAtomicFile file(path);
    TXmlWriter w;
    w.AttachStream(file);
    WriteSetup(w, Data, v);
    file.Commit();
}

void TVro8Setup::LoadFromString(std::string content)
{
    TXmlReader r;
    r.LoadFromString(std::move(content));
    // ReadSetup fills a copy seeded from Data, so records absent from the file keep their current
    // values and a rejected value leaves Data unchanged.
    TVro8SetupData next = Data;
    ReadSetup(r, next, Layout());
    Data = next;
}

void TVro8Setup::LoadFromFile(const std::filesystem::path& path)
{
    TXmlReader r;
    r.LoadFromFile(path);
    // Same copy-then-assign rule as LoadFromString.
    TVro8SetupData next = Data;
    ReadSetup(r, next, Layout());
    Data = next;
}

std::optional<int> TVro8Setup::FileComVersion(const std::filesystem::path& path)
{
    TXmlReader r;
    r.LoadFromFile(path);
    try {
        for (;;) {
            r.ReadNext();
            // Returns the ComVersion of the first element carrying that attribute, which
            // WriteSetup puts on the root. It is read with a default of 0, so an unreadable value
            // gives 0 rather than nullopt.
            if (r.HasAttribute("ComVersion"))
                return r.ReadInt("ComVersion", 0);
            // Reaching the root's end tag or the end of input without finding the attribute means
            // the file states no version.
            if (r.Kind() == xkEndTag && r.Name() == "Setupconfiguration")
                return std::nullopt;
        }
    } catch (const EXmlEndOfInput&) {
        return std::nullopt;
    }
}

// ---- descriptions ------------------------------------------------------------------------------

std::string TVro8Setup::SignalTypeName(int index) const
{
    // Out-of-range indices give an empty string rather than throwing.
    if (index < 0 || index >= TVro8SensorSetup::kRecords)
        return {};
    return Vro8SignalTypeName(index, Data.Sensors.Sensor(index).Signal(), ComVersion());
}

std::string TVro8Setup::SensorDescription(int i) const
{
    if (i < 0 || i >= TVro8SensorSetup::kRecords)
        return {};
    const int v = ComVersion();
    const TVro8SensorSetupWrapper s = Data.Sensors.Sensor(i);
    if (!s.ActiveState())
        return text(983); // 983: Switched off
    const std::optional<TVro8ChannelDescription> a =
        FindChannel ? FindChannel(i, 0) : std::optional<TVro8ChannelDescription>{};
    // k is the first calculated slot, 4 on layout 5 and 10 otherwise, and the texts are offset
    // from it. E.g. on layout 3, slot 11 with Mode 0 picks text 1021, and with Mode 1 text 1069.
    const int k = v == 5 ? 4 : 10;
    const bool calculated = v == 5 ? i == 4 : (i == 10 || i == 11);
    std::string out;
    // A calculated slot without a channel is still described and marked inactive; with a channel
    // it shows the channel's range and the channel's own name in quotes.
    if (calculated) {
        if (!a)
            // 1023: inactive
            out = (s.Mode() != 0 ? text(1068 + (i - k)) : text(1020 + (i - k))) + " (" + text(1023) + ")";
        else
            out = ChannelRangeText(*a) + " " + Quoted(DvxTrim(a->Name));
    } else if (!a) {
        // Non-calculated slots without a channel stop here, without the user name appended.
        return text(1048); // 1048: No sensor detected
    } else if (i >= (v == 5 ? 3 : 8)) {
        // From slot 3 on layout 5, and from slot 8 otherwise, only the channel range is shown.
        out = ChannelRangeText(*a);
    } else {
        // Smart inputs are slots 0 to 2 on layout 5 and 0 to 3 otherwise. A set smart flag takes
        // the device's sensor text, which is empty when no callback is bound, and Mode 1 shows the
        // setup's own range and signal type instead of the channel's.
        const bool smartInput = i < (v == 5 ? 3 : 4);
        if (smartInput && Data.Sensors.SmartFlag(i) != 0)
            out = SmartSensorText ? SmartSensorText(i) : std::string{};
        else if (s.Mode() == 1)
            out = RangeText(s.LoRange(), s.HiRange(), s.Decimals(), s.MUnit()) + " (" + SignalTypeName(i) + ")";
        else
            out = ChannelRangeText(*a);
    }
    // The user name is appended after two spaces only when it is not blank after trimming, so a
    // calculated slot can show two quoted names.
    const std::string name = DvxTrim(s.Name());
    if (!name.empty())
        out += "  " + Quoted(name);
    return out;
}

std::string TVro8Setup::TriggerDescription(int i) const
{
    if (i < 0 || i >= TVro8TriggerSetup::kEvents)
        return {};
    const TVro8TriggerEventWrapper t = Data.Triggers.Event(i);
    if (!t.ActiveState())
        return text(983); // 983: Switched off
    // The channel is looked up by the trigger's sensor and sub-channel; without it, the value and
    // window cases leave out their numbers.
    const std::optional<TVro8ChannelDescription> a =
        FindChannel ? FindChannel(t.Sensor(), t.SubChannel()) : std::optional<TVro8ChannelDescription>{};
    // Formatted up front but used only by the counted case 4.
    const std::string date = DvxDateToText(t.StartDateValue());
    const std::string time = DvxTimeToText(t.StartTimeValue());
    switch (t.Source()) {
    case 0: return text(921); // 921: Actuation of button/key
    case 1:
        // The text depends on layout 5 versus the others and, outside layout 5, on Input; Edge
        // selects within each pair. E.g. layout 3 with Input 1 and Edge 0 gives text 968.
        if (ComVersion() == 5)
            return text(t.Edge() != 0 ? 966 : 965);
        if (t.Input() != 0)
            return text(t.Edge() != 0 ? 970 : 968);
        return text(t.Edge() != 0 ? 969 : 967);
    case 2: {
        // TextAt(984, sensor) names the sensor, e.g. sensor 2 gives text 986; the threshold is
        // formatted with the channel's decimals and unit.
        std::string out = TextAt(984, t.Sensor());
        if (a)
            out += " " + text(t.Direction() != 0 ? 972 : 971) + " " + RawToTextPlain(t.Value(), a->Decimals) + " " +
                   DvxTrim(a->Unit);
        return out;
    }
    case 3: {
        std::string out = TextAt(984, t.Sensor());
        if (a)
            // 973: leaves the window; 974: up to
            out += " " + text(973) + " " + RawToTextPlain(t.LoLimet(), a->Decimals) + " " + text(974) + " " +
                   RawToTextPlain(t.HiLimit(), a->Decimals) + " " + DvxTrim(a->Unit);
        return out;
    }
    case 4:
        // Counts of 0 or 1 fall through to the texts below. E.g. Count 3 with Distance 2 gives
        // "3", then text 979, then text 948.
        if (t.Count() > 1) {
            // 979: Times every
            std::string out = std::to_string(t.Count()) + " " + text(979) + " " + TextAt(946, t.Distance());
            if (t.StartMode() != 0)
                out += " " + text(980) + " " + date + "  " + time; // 980: starting at
            return out;
        }
        if (t.StartMode() != 0)
            return std::to_string(t.Count()) + " " + text(976) + " " + date + "  " + time; // 976: Times starting at
        return text(975); // 975: 1 times
    // An unknown source is described by an empty string.
    default: return {};
    }
}

std::string TVro8Setup::RecordingDescription() const
{
    const TVro8RecordingSetup& r = Data.Recording;
    // Sample rate and duration index text tables based at 808 and 829; e.g. SampleRate 3 gives
    // text 811.
    const std::string rate = TextAt(808, r.SampleRate());
    const std::string duration = TextAt(829, r.Duration());
    // Types 0 to 2 have their own wording, while type 3 and any other value get the start-stop
    // wording; lines are joined with CR LF.
    switch (r.RecordingType()) {
    case 0:
        // 792: Simple measurement curve with sampling rate; 793: Recording time
        return text(792) + " " + rate + ".\r\n" + text(793) + " " + duration + ".\r\n" +
               text(r.SimpleCurvMode() != 0 ? 795 : 794);
    case 1:
        // 796: Measurement curve with...; 797: Recording time; 798: Pre-trigger / post-trigger
        return text(796) + " " + rate + ".\r\n" + text(797) + " " + duration + ".\r\n" + text(798) + " " +
               TextAt(851, r.TriggerPosition()) + ".";
    case 2: return text(799); // 799: Event log
    // 789: Start-stop recording with sampling rate; 797: Recording time
    default: return text(789) + " " + rate + ".\r\n" + text(797) + " " + duration + ".";
    }
}

std::string TVro8Setup::BaseDescription() const
{
    const TVro8BaseSetup& b = Data.Base;
    // Pressure comes first here although the XML and the editor list flow first; each unit indexes
    // its own text table.
    return TextAt(891, b.PreassureUnit()) + ", " + TextAt(895, b.TemperatureUnit()) + ", " + TextAt(899, b.FlowUnit());
}

std::string TVro8Setup::DisplayDescription() const
{
    const TVro8DisplaySetup& d = Data.Display;
    // 867: Display measured values; 868: Display line chart
    return text(867) + ": " + TextAt(871, d.Filter()) + "\r\n" + text(868) + ": " + TextAt(877, d.Kind()) + "\r\n" +
           // 869: Display as bar chart; 870: Display min/max values
           text(869) + ": " + TextAt(875, d.Bar()) + "\r\n" + text(870) + ": " + TextAt(883, d.MinMax());
}

std::string TVro8Setup::CanMessageDescription(int i, bool ignoreActive) const
{
    if (i < 0 || i >= TVro8CanSetup::kMessages)
        return {};
    const TVro8CanMessageSetupWrapper c = Data.Can.Message(i);
    // With ignoreActive set, the full line is built even for an inactive message.
    if (!ignoreActive && !c.Active())
        return text(1110); // 1110: inactive
    // Sixteen bytes hold the at most 8 hex digits of a 32-bit id plus the terminator; e.g. id 291
    // prints as 123.
    char id[16];
    std::snprintf(id, sizeof id, "%X", c.MessageId());
    // Builds the low-high range with the message's decimals, then "Id", the hex id, ":" and the
    // data offset, a stand-alone comma, the unit as stored (not trimmed) and the quoted name.
    return FixText(c.Decimals(), c.LoRange()) + "-" + FixText(c.Decimals(), c.HiRange()) + ", " + "Id " + id + ":" +
           std::to_string(c.DataOffset()) + " " + ", " + c.Unit() + " " + Quoted(c.Name());
}

} // namespace vro
