/*
 * Builds a recording's property sheet as an ordered list of heading and label/value entries, each
 * with its vertical position, plus the helpers that format the shown values. BuildPropertySheet
 * feeds a TSheetBuilder in display order: general rows, then the info-string lines, then one
 * heading per channel with its measurement range. The builder's running y is its only state; Done
 * stores y as the sheet height and moves the sheet out, so the builder is not used after it.
 */
#include "core/properties/propertysheet.h"

#include <cstdio>

#include "core/text/texts.h"
#include "core/util/text.h"
#include "core/values/vro8utils.h"

namespace vro {

namespace {

class TSheetBuilder {
public:
    // A heading gets a gap above its recorded y and a step below it.
    void Heading(const std::string& text)
    {
        y_ += kSheetHeadingGap;
        sheet_.Entries.push_back({true, text, {}, y_});
        y_ += kSheetHeadingStep;
    }
    // The row sits at the current y, then y advances by one row step.
    void Row(const std::string& label, const std::string& value)
    {
        sheet_.Entries.push_back({false, label, value, y_});
        y_ += kSheetRowStep;
    }
    TPropertySheet Done()
    {
        sheet_.Height = y_;
        return std::move(sheet_);
    }

private:
    TPropertySheet sheet_;
    int y_ = kSheetTop;
};

} // namespace

std::string RecordingTypeName(int type)
{
    switch (type) {
    case 0: return text(293); // 293: Simple measurement curve
    case 1: return text(294); // 294: Measurement curve with trigger
    case 2: return text(295); // 295: Event log
    case 3: return text(307); // 307: Dvx-Log
    // An unknown type yields an empty text, so the Recording row is still added, with an empty
    // value.
    default: return {};
    }
}

std::string TriggerEventText(std::int32_t triggerState)
{
    std::string out;
    for (int n = 1; n <= 8; ++n)
        if ((triggerState >> (n - 1)) & 1)
            out += (out.empty() ? "" : ", ") + text(304) + std::to_string(n); // 304: Trigger
    return out.empty() ? "-" : out;
}

std::string FixedSheetDateTime(double dateTime)
{
    // A fixed day.month.year form with three spaces before the time, independent of the format
    // settings that DvxDateTimeToText uses for the start time.
    const TDvxDateParts p = DecodeDvxDateTime(dateTime);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d   %02d:%02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute,
                  p.Second);
    return buf;
}

std::string TriggerTimeText(double triggerTime)
{
    // An exact comparison of doubles: only a time equal to what stamp 4294967295 converts to shows
    // as "-".
    return triggerTime == StampToDateTime(4294967295u) ? "-" : FixedSheetDateTime(triggerTime);
}

TInfoLine SplitInfoLine(const std::string& line)
{
    // A leading "@" makes the rest a heading. Otherwise the label is the text before the first "|"
    // and the value lies between the first and second "|", both trimmed; "Gain | 12 dB | x" gives
    // "Gain" and "12 dB". Without any "|" the whole trimmed line is the label.
    if (!line.empty() && line.front() == '@')
        return {true, line.substr(1), {}};
    const std::string_view v(line);
    const auto first = v.find('|');
    if (first == std::string_view::npos)
        return {false, std::string(Trim(v)), {}};
    const auto second = v.find('|', first + 1);
    const auto valueLength = second == std::string_view::npos ? std::string_view::npos : second - first - 1;
    return {false, std::string(Trim(v.substr(0, first))), std::string(Trim(v.substr(first + 1, valueLength)))};
}

std::string ShortestDecimalText(std::int32_t raw, int decimals, const TDvxFormatSettings& fs)
{
    // Invalid decimals count as 0. The 64-bit copy lets INT32_MIN be negated without overflow.
    const int d = DecimalsValid(decimals) ? decimals : 0;
    const std::int64_t v = raw;
    const std::int64_t a = v < 0 ? -v : v;
    const std::int64_t factor = Vro8Factor[d];
    std::string out = (v < 0 ? "-" : "") + std::to_string(a / factor);
    // With d 3 and factor 1000, raw -12340 gives "-12" and the fraction "340", trimmed to "34", so
    // "-12.34" with "." as separator; raw 5000 gives just "5".
    std::string frac = std::to_string(a % factor + factor).substr(1); // d digits with leading zeros
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (!frac.empty())
        out += fs.DecimalSeparator + frac;
    return out;
}

std::optional<std::string> MeasurementRangeText(const TRecordingSensorWrapper& c, const TDvxFormatSettings& fs)
{
    // If either device bound is NoValue, the channel gets no range row.
    if (c.DeviceLoRange == NoValue || c.DeviceHiRange == NoValue)
        return std::nullopt;
    return ShortestDecimalText(c.DeviceLoRange, c.Decimals, fs) + " .. " +
           ShortestDecimalText(c.DeviceHiRange, c.Decimals, fs) + " " + c.MeasureUnit;
}

TPropertySheet BuildPropertySheet(const TRecording& r, const TDvxFormatSettings& fs)
{
    TSheetBuilder s;
    s.Heading(text(292)); // 292: General
    if (!r.SensorId.empty())
        s.Row(text(308), r.SensorId); // 308: Sensor
    s.Row(text(296), RecordingTypeName(r.RecordingType)); // 296: Recording
    // Sampling rate and duration appear only for recordings without states that have a time object
    // with a unit.
    if (!r.HasStates && r.Time && !r.Time->TimeUnit.empty()) {
        s.Row(text(302), r.Time->GetSampleIntervalText()); // 302: Sampling rate
        s.Row(text(305), r.Time->GetDurationText() + " " + r.Time->TimeUnit); // 305: Total duration
    }
    s.Row(text(297), std::to_string(r.ChannelCount)); // 297: Sensors
    s.Row(text(298), std::to_string(r.RecordCount)); // 298: Records
    if (r.StartTime > 0)
        s.Row(text(299), DvxDateTimeToText(r.StartTime, fs)); // 299: Started on
    if (r.RecordingType == 1)
        s.Row(text(306), TriggerTimeText(r.TriggerTime)); // 306: Triggered on:
    // A text import never sets a stop time: no row rather than the zero date.
    if (r.RecordingType != 3 && r.StopTime > 0)
        s.Row(text(300), FixedSheetDateTime(r.StopTime)); // 300: Completed on
    if (r.RecordingType == 1)
        s.Row(text(303) + " ", TriggerEventText(r.TriggerState)); // 303: Trigger event
    for (const std::string& line : r.InfoStrings) {
        const TInfoLine info = SplitInfoLine(line);
        if (info.Heading)
            s.Heading(info.Label);
        else
            s.Row(info.Label, info.Value);
    }
    // Channel headings come after the info lines, so every info heading and row falls under the
    // general part.
    for (int i = 0; i < r.ChannelCount; ++i) {
        const auto& c = r.Channel(i);
        s.Heading(c.GetLongName());
        if (auto range = MeasurementRangeText(c, fs))
            s.Row(text(301), *range); // 301: Measurement range
    }
    return s.Done();
}

} // namespace vro
