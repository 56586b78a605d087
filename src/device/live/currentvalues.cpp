/*
 * Turns the recorder's latest channel readings into display text. ChannelValueTexts formats each
 * active channel. BuildCurrentValuesTable lays those out as a header row plus one row per channel,
 * adding Min and Max columns only in min/max mode. TCurrentValues keeps one table: Open reads the
 * channel list once, and each Update reads fresh values into it.
 */
#include "device/live/currentvalues.h"

#include "core/text/texts.h"
#include "core/values/vro8utils.h"
#include "device/vro8device.h"

namespace vro {
namespace {

// A value that is absent shows as "---" instead of a number.
std::string ValueText(const std::optional<std::int16_t>& v, int decimals)
{
    return v ? RawToText(*v, decimals) : std::string("---");
}

} // namespace

std::vector<TChannelValueText> ChannelValueTexts(const TVro8Measurement& m)
{
    std::vector<TChannelValueText> out;
    out.reserve(static_cast<std::size_t>(m.ChannelCount()));
    for (int i = 0; i < m.ChannelCount(); ++i) {
        const auto& c = m.Channel(i);
        // Min and Max start as "---" and are filled only in min/max mode. Outside that mode they
        // stay as placeholders.
        TChannelValueText t{c.Name, c.Unit, ValueText(m.Value(i), c.Decimals), "---", "---"};
        if (m.MinMaxMode()) {
            t.Min = ValueText(m.Min(i), c.Decimals);
            t.Max = ValueText(m.Max(i), c.Decimals);
        }
        out.push_back(std::move(t));
    }
    return out;
}

TCurrentValuesTable BuildCurrentValuesTable(const TVro8Measurement& m)
{
    TCurrentValuesTable t;
    t.ShowMin = t.ShowMax = m.MinMaxMode();
    // Three fixed columns plus one each for Min and Max, so the count is either 3 or 5.
    t.ColumnCount = 3 + (t.ShowMin ? 1 : 0) + (t.ShowMax ? 1 : 0);
    t.ResetVisible = t.ShowMin || t.ShowMax;
    std::vector<std::string> header{text(503), text(504), text(505)}; // 503: Channel; 504: Measured value; 505: Unit
    if (t.ShowMin)
        header.push_back(text(506)); // 506: Min
    if (t.ShowMax)
        header.push_back(text(507)); // 507: Max
    t.Rows.push_back(std::move(header));
    t.Channels = ChannelValueTexts(m);
    for (const auto& c : t.Channels) {
        std::vector<std::string> row{c.Name, c.Value, c.Unit};
        if (t.ShowMin)
            row.push_back(c.Min);
        if (t.ShowMax)
            row.push_back(c.Max);
        t.Rows.push_back(std::move(row));
    }
    // With no channels, a single row of "---" fills every column, so the table never consists of
    // the header alone.
    if (t.Channels.empty())
        t.Rows.emplace_back(static_cast<std::size_t>(t.ColumnCount), "---");
    return t;
}

const TCurrentValuesTable& TCurrentValues::Open()
{
    m_.ReadChannels();
    return Update();
}

const TCurrentValuesTable& TCurrentValues::Update()
{
    // The reset is sent before the read, so the values read next already start from the cleared
    // minimum and maximum.
    if (resetRequested_) {
        resetRequested_ = false;
        m_.ResetMinMax();
    }
    m_.ReadCurrentValues();
    table_ = BuildCurrentValuesTable(m_);
    return table_;
}

} // namespace vro
