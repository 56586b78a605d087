/*
 * Builds the lines a setup window shows: sensors with their sub-channels, trigger events and their
 * combination, the recording, base and display descriptions, and CAN messages. SetupSummary reads
 * the layout from ComVersion. Layout 5 limits the list to 5 sensors and 2 events, and only layout
 * 4 gets CAN lines. Each group ends with an empty line, multi-line descriptions are split by
 * Lines, and JoinLines turns a list back into one string.
 */
#include "device/window/vro8setupsummary.h"

#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/setup/vro8setup.h"

namespace vro {

namespace {

// A description's CR LF (or lone LF) pairs become separate lines.
void AddLines(std::vector<std::string>& out, const std::string& description)
{
    std::string line;
    for (std::size_t i = 0; i < description.size(); ++i) {
        const char c = description[i];
        // A CR directly followed by LF is skipped, so the pair ends only one line; "a\r\nb" gives
        // "a" and "b".
        if (c == '\r' && i + 1 < description.size() && description[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The text after the last break is always pushed, so an empty description gives one empty line
    // and a trailing break gives an empty last line.
    out.push_back(line);
}

std::vector<std::string> Lines(const std::string& description)
{
    std::vector<std::string> out;
    AddLines(out, description);
    // Adds the empty separator line that ends every group.
    out.emplace_back();
    return out;
}

} // namespace

TVro8SetupSummary SetupSummary(const TVro8Setup& setup, const TVro8SubChannelText& subChannelText)
{
    TVro8SetupSummary s;
    const int layout = setup.ComVersion();
    const int sensors = layout == 5 ? 5 : TVro8SensorSetup::kRecords;
    for (int i = 0; i < sensors; ++i) {
        // Sensor labels come from consecutive texts starting at 732, one per sensor index.
        s.SensorSetup.push_back(text(732 + i) + ": " + setup.SensorDescription(i));
        // Sub-channel lines appear only when a sub-channel text function is set; the count then
        // comes from the sensor's SmartFlag.
        const int subs = subChannelText ? setup.Data.Sensors.SmartFlag(i) : 0;
        for (int j = 0; j < subs; ++j)
            // 1027: - Sub %d
            s.SensorSetup.push_back(FormatMessage(text(1027), {std::to_string(j + 1)}) + ": " + subChannelText(i, j));
    }
    s.SensorSetup.emplace_back();

    const int events = layout == 5 ? 2 : TVro8TriggerSetup::kEvents;
    for (int i = 0; i < events; ++i)
        s.TriggerSetup.push_back(FormatMessage(text(911), {std::to_string(i + 1)}) + ": " + // 911: Event %d
                                 setup.TriggerDescription(i));
    s.TriggerSetup.emplace_back();
    const std::uint32_t combination = setup.Data.Triggers.Combination();
    s.TriggerSetup.push_back(
        text(782) + ": " + // 782: Combined events
        (combination <= 4 ? text(783 + static_cast<int>(combination)) : std::to_string(combination)));
    s.TriggerSetup.emplace_back();

    s.RecordingSetup = Lines(setup.RecordingDescription());
    s.BaseSetup = Lines(setup.BaseDescription());
    s.DisplaySetup = Lines(setup.DisplayDescription());
    s.HasCan = layout == 4;
    if (s.HasCan) {
        for (int i = 0; i < 32; ++i)
            s.CanSetup.push_back(FormatMessage(text(1077), {std::to_string(i + 1)}) + ": " + // 1077: Message %d
                                 setup.CanMessageDescription(i, false));
        s.CanSetup.emplace_back();
    }
    return s;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Newlines go only between entries, with none at the end; an empty list gives an empty
        // string.
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace vro
