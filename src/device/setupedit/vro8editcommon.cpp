/*
 * Implements the helpers the setup editors share. A choice list keeps a block value it does not
 * offer as an extra, selected entry. The numeric field check converts accepted text to a raw
 * value. Two formatters give raw values with fixed decimals and consecutive numbered texts.
 */
#include "device/setupedit/vro8editcommon.h"

#include "core/text/texts.h"
#include "core/values/dvxdatautils.h"

#include <algorithm>

namespace vro {

TVro8Choice TVro8Choice::Of(std::vector<std::string> entries, int value)
{
    TVro8Choice c;
    c.Offered = static_cast<int>(entries.size());
    c.Entries = std::move(entries);
    // For example, four entries with value 6: the list gains entry "6" at index 4, Selected
    // becomes 4 and ExtraValue becomes 6.
    if (value >= 0 && value < c.Offered) {
        c.Selected = value;
    } else {
        c.ExtraValue = value;
        c.Entries.push_back(std::to_string(value));
        c.Selected = c.Offered;
    }
    return c;
}

int TVro8Choice::ValueOf(int index) const
{
    if (index >= 0 && index < Offered)
        return index;
    // Any index past the offered entries maps to the extra value, which is -1 when the list has
    // none.
    return ExtraValue;
}

bool TVro8Choice::Select(int index)
{
    if (index < 0 || index >= static_cast<int>(Entries.size()))
        return false;
    Selected = index;
    return true;
}

TVro8EditResult Vro8CheckFix(const std::string& field, std::string& text, int decimals, std::int64_t min,
                             std::int64_t max, std::int64_t& raw)
{
    const std::string msg = CheckFixValueText(text, decimals, min, max);
    if (!msg.empty())
        return TVro8EditFailure{field, msg};
    // The conversion runs only on text the check accepted; a failure leaves raw unchanged.
    raw = ConvertStrToDvxValue(text, decimals, 4, true);
    return std::nullopt;
}

std::string Vro8FixText(std::int64_t raw, int decimals)
{
    return ConvertDvxFixValueToStr(decimals >= 0 && decimals <= 8 ? decimals : 0, true, raw);
}

std::vector<std::string> Vro8TextRange(int first, int last)
{
    std::vector<std::string> out;
    for (int n = first; n <= last; ++n)
        out.push_back(text(n));
    return out;
}

// Index 0 gives "A" and index 9 gives "J".
std::string Vro8ChannelLetter(int index) { return std::string(1, static_cast<char>('A' + index)); }

} // namespace vro
