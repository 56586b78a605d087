// Input checks: a typed text checked against a range, with the message to show.
#include "core/values/dvxdatautils.h"

#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/util/numeric.h"

#include <cmath>

namespace vro {

std::string CheckEmptyText(std::string& Text)
{
    // Trims the caller's string in place, so every check below leaves Text trimmed even when it
    // returns an error.
    Text = DvxTrim(Text);
    return Text.empty() ? std::string(LibraryTexts().EmptyInputError) : std::string();
}

std::string CheckFixValueText(std::string& Text, int Decimals, std::int64_t Min, std::int64_t Max)
{
    std::string msg = CheckEmptyText(Text);
    if (!msg.empty())
        return msg;
    const TLibraryTexts& t = LibraryTexts();
    // Decimals indexes DvxDecimalFactor, so only 0 to 8 are allowed; any other count is reported
    // as an illegal character.
    if (Decimals < 0 || Decimals > 8)
        return t.IllegalCharError;
    double v;
    try {
        v = StrToFloatEx(Text);
    } catch (const std::exception&) {
        return t.IllegalCharError;
    }
    const std::int64_t f = DvxDecimalFactor[Decimals];
    // Limits are raw integers scaled by f; integer division shows their whole part, so with f at
    // 100 a Max of 12345 shows as 123.
    const auto shown = [&](std::int64_t limit) { return std::to_string(limit / f); };
    // Rejecting values beyond 2^36 / f first keeps v * f near ±2^36 at most, well inside the int64
    // range of the cast below.
    const double guard = 68719476736.0 / static_cast<double>(f); // 2^36
    if (v > guard)
        return FormatMessage(t.GreaterThanError, {shown(Max)});
    if (v < -guard)
        return FormatMessage(t.LessThanError, {shown(Min)});
    // The text is compared as the raw integer it would be stored as, after rounding the scaled
    // value, not as the typed double.
    const auto raw = static_cast<std::int64_t>(RoundHalfEven(v * static_cast<double>(f)));
    if (raw > Max)
        return FormatMessage(t.GreaterThanError, {shown(Max)});
    if (raw < Min)
        return FormatMessage(t.LessThanError, {shown(Min)});
    return {};
}

std::string CheckDateText(std::string& Text, double MinDate, double MaxDate, const TDvxFormatSettings& fs)
{
    std::string msg = CheckEmptyText(Text);
    if (!msg.empty())
        return msg;
    const TLibraryTexts& t = LibraryTexts();
    // A date text that cannot be read gives no value and the invalid-date message, before any
    // range check.
    const auto d = DvxTextToDate(Text, fs);
    if (!d)
        return t.InvalidDateError;
    // A date is compared by days: the day of MinDate itself is allowed.
    if (*d < std::floor(MinDate))
        return FormatMessage(t.DateTooEarlyError, {DvxDateToText(MinDate, fs)});
    if (*d > MaxDate)
        return FormatMessage(t.DateTooLateError, {DvxDateToText(MaxDate, fs)});
    return {};
}

std::string CheckTimeText(std::string& Text, const TDvxFormatSettings& fs)
{
    std::string msg = CheckEmptyText(Text);
    if (!msg.empty())
        return msg;
    return DvxTextToTime(Text, fs) ? std::string() : std::string(LibraryTexts().InvalidTimeError);
}

std::string CheckDateTimeText(std::string& Text, double Min, double Max, const TDvxFormatSettings& fs)
{
    std::string msg = CheckEmptyText(Text);
    if (!msg.empty())
        return msg;
    const TLibraryTexts& t = LibraryTexts();
    auto v = DvxTextToDateTime(Text, fs);
    if (!v)
        return t.InvalidDateTimeError;
    // A value in [0, 1) is a pure time and is placed on the day of Min: with Min 45000.75, "12:00"
    // becomes 45000.5 and is reported as too early.
    if (*v >= 0 && *v < 1)
        *v += std::floor(Min);
    // Half a millisecond of slack: the limit and the typed text reach the
    // same moment by different arithmetic.
    const double slack = 0.5 / 86400000.0;
    if (*v < Min - slack)
        return FormatMessage(t.DateTimeTooEarlyError, {DvxDateTimeToText(Min, fs)});
    if (*v > Max + slack)
        return FormatMessage(t.DateTimeTooLateError, {DvxDateTimeToText(Max, fs)});
    return {};
}

std::string CheckTimeSpanText(std::string& Text, std::int64_t Min, std::int64_t Max)
{
    std::string msg = CheckEmptyText(Text);
    if (!msg.empty())
        return msg;
    const TLibraryTexts& t = LibraryTexts();
    std::int32_t v;
    try {
        // Any std::exception from the conversion counts as an invalid time span; the int32 result
        // is then compared with the 64-bit limits.
        v = ConvertStrToDvxTimeSpan(Text);
    } catch (const std::exception&) {
        return t.InvalidTimeSpanError;
    }
    if (v < Min)
        return FormatMessage(t.TimeSpanTooSmallError, {DvxTimeSpanToStr(Min)});
    if (v > Max)
        return FormatMessage(t.TimeSpanTooLargeError, {DvxTimeSpanToStr(Max)});
    return {};
}

} // namespace vro
