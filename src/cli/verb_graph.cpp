// vro graph settings and vro overlay.
//
// vro graph settings: the graph settings dialog without a screen. Each
// --set edits one field of a page (K.FIELD on channel K's page, FIELD on
// the General page); every page touched is then left as the dialog leaves
// it (its checks, then the working copy), the OK check runs and the
// working copy is written back and saved.
#include "cli/verb.h"
#include "core/construct/loadrecordingfile.h"

#include "core/construct/construct.h"
#include "core/graph/graphsettings.h"
#include "core/graph/overlay.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"
#include "core/util/charset.h"
#include "core/values/dvxdatetime.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <iostream>
#include <map>

namespace vro::cli {

using TJson = nlohmann::ordered_json;

namespace {

using graph::TChannelPage;
using graph::TGeneralPage;
using graph::TSettingsLogic;

// Parses the whole text with from_chars, so "", "12a", " 5" and "+5" are refused, while "-1" is
// accepted. lo and hi are inclusive, and a value too large for long long is also refused.
long long Number(const std::string& field, const std::string& value, long long lo, long long hi)
{
    long long v = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || p != value.data() + value.size() || value.empty() || v < lo || v > hi)
        throw EUsage(field + "=\"" + value + "\" is not a whole number within " + std::to_string(lo) + ".." +
                     std::to_string(hi));
    return v;
}

// Only these four exact spellings are taken; "yes" and "True" are refused.
bool Bool(const std::string& field, const std::string& value)
{
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    throw EUsage(field + "=\"" + value + "\" is not 0, 1, true or false");
}

// The edits of one --set K.FIELD=TEXT or FIELD=TEXT.
struct TSet {
    // For example, "2.Style" goes to page 3.
    int Page = 0; // 0 General, c + 1 channel c
    std::string Field, Value;
};

// Splits at the first '=', so the text itself may contain '='. "2.CustomName=Oil" gives page 3,
// field CustomName and value "Oil". A key without a dot goes to the General page. The field name
// is only checked later, in the Apply functions.
TSet ParseSet(const std::string& word, int channels)
{
    const auto eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        throw EUsage("--set \"" + word + "\" is not [K.]FIELD=TEXT");
    TSet s;
    std::string key = word.substr(0, eq);
    s.Value = word.substr(eq + 1);
    if (!IsValidUtf8(s.Value))
        throw EUsage("--set " + key + ": the text is not UTF-8");
    const auto dot = key.find('.');
    if (dot != std::string::npos) {
        // Splits at the first dot. The part before it must be a channel number within
        // 0..channels-1, so "x.Style" and "9.Style" on a 4-channel recording are refused.
        s.Page = static_cast<int>(Number("channel", key.substr(0, dot), 0, channels - 1)) + 1;
        key = key.substr(dot + 1);
    }
    s.Field = key;
    return s;
}

// The range fields are kept as text, unparsed; they are only checked when the page is left. Only
// ColorIndex, Style and the two flags are checked here.
void ApplyChannel(const TSet& s, TChannelPage& p)
{
    const std::string& v = s.Value;
    if (s.Field == "CustomName")
        p.CustomName = v;
    else if (s.Field == "Comment")
        p.Comment = v;
    else if (s.Field == "FullLoRange")
        p.FullLoRange = v;
    else if (s.Field == "FullHiRange")
        p.FullHiRange = v;
    else if (s.Field == "CurrentLoRange")
        p.CurrentLoRange = v;
    else if (s.Field == "CurrentHiRange")
        p.CurrentHiRange = v;
    else if (s.Field == "ColorIndex")
        p.ColorIndex = static_cast<int>(Number(s.Field, v, 0, 9));
    else if (s.Field == "Style")
        p.Style = static_cast<int>(Number(s.Field, v, 0, 2));
    else if (s.Field == "Visible")
        p.Visible = Bool(s.Field, v);
    else if (s.Field == "ShowMinMax")
        p.ShowMinMax = Bool(s.Field, v);
    else
        throw EUsage("unknown channel field \"" + s.Field + "\"");
}

// The axis masks accept 0..4294967295 and are cast to 32 bits, so 4294967295 sets every bit.
// XAxisIndex takes -1 or a channel number.
void ApplyGeneral(const TSet& s, TGeneralPage& g, int channels)
{
    const std::string& v = s.Value;
    if (s.Field == "LeftYAxis")
        g.LeftYAxis = static_cast<std::int32_t>(Number(s.Field, v, 0, 0xFFFFFFFFLL));
    else if (s.Field == "RightYAxis")
        g.RightYAxis = static_cast<std::int32_t>(Number(s.Field, v, 0, 0xFFFFFFFFLL));
    else if (s.Field == "XAxisIndex")
        g.XAxisIndex = static_cast<int>(Number(s.Field, v, -1, channels - 1));
    else if (s.Field == "ShowTableMinMax")
        g.ShowTableMinMax = static_cast<int>(Number(s.Field, v, 0, 2));
    else if (s.Field == "TimeStampHasDate")
        g.WithDate = Bool(s.Field, v);
    else if (s.Field == "TimeCurrentLoRange")
        g.TimeCurrentLoRange = v;
    else if (s.Field == "TimeCurrentHiRange")
        g.TimeCurrentHiRange = v;
    else
        throw EUsage("unknown General field \"" + s.Field + "\"");
}

// Reads the recording itself, so after WriteBack it shows what was actually stored, not the page
// texts.
TJson SettingsJson(const TRecording& r)
{
    TJson j;
    TJson channels = TJson::array();
    for (int c = 0; c < r.ChannelCount; ++c) {
        const auto& ch = r.Channel(c);
        channels.push_back({{"Channel", c},
                            {"CustomName", ch.CustomName},
                            {"Comment", ch.Comment},
                            {"FullLoRange", ch.FullLoRange},
                            {"FullHiRange", ch.FullHiRange},
                            {"CurrentLoRange", ch.CurrentLoRange},
                            {"CurrentHiRange", ch.CurrentHiRange},
                            {"ColorIndex", ch.ColorIndex},
                            {"Style", ch.Style},
                            {"Visible", ch.Visible},
                            {"ShowMinMax", ch.ShowMinMax}});
    }
    j["Channels"] = channels;
    j["General"] = {{"LeftYAxis", r.LeftYAxis},
                    {"RightYAxis", r.RightYAxis},
                    {"XAxisIndex", r.XAxisIndex},
                    {"ShowTableMinMax", r.ShowTableMinMax},
                    {"TimeStampHasDate", r.Time->TimeStampHasDate},
                    {"LoRange", r.Time->LoRange},
                    {"HiRange", r.Time->HiRange}};
    return j;
}

} // namespace

int VerbGraphSettings(TArgs& args)
{
    const bool json = args.Flag("--json");
    const std::vector<std::string> sets = args.Options("--set");
    args.CheckAllUsed(2);
    const std::string in = args.Positional(0, "IN");
    const auto pos = args.Positionals();
    // Set before loading, so the range texts on the pages are read and written in ISO form.
    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    TRecording r;
    LoadRecordingFile(in, r);
    graph::TGraphicView view;
    view.SetRecording(&r);
    TSettingsLogic logic(view);

    // Keyed by channel, so each page is fetched once: several --set on the same channel build on
    // each other, and the pages are left in ascending channel order.
    std::map<int, TChannelPage> channelPages;
    // Always fetched, but only left and checked if some --set touched it.
    TGeneralPage general = logic.GeneralTexts();
    bool generalTouched = false;
    for (const std::string& word : sets) {
        const TSet s = ParseSet(word, r.ChannelCount);
        if (s.Page == 0) {
            ApplyGeneral(s, general, r.ChannelCount);
            generalTouched = true;
        } else {
            auto it = channelPages.find(s.Page - 1);
            if (it == channelPages.end())
                it = channelPages.emplace(s.Page - 1, logic.ChannelTexts(s.Page - 1)).first;
            ApplyChannel(s, it->second);
        }
    }
    // The pages in tab order, each left as a tab change leaves it.
    const auto refuse = [](const std::string& where, const graph::TPageVerdict& v) {
        // Prefixes the field with "K." for a channel page and prints the page's message. Nothing
        // is written back or saved after a refusal.
        std::cerr << where << v.Field << ": " << v.Message << "\n";
        return 1;
    };
    if (generalTouched)
        if (const auto v = logic.LeaveGeneralPage(general); !v.Ok())
            return refuse("", v);
    for (auto& [c, page] : channelPages)
        if (const auto v = logic.LeaveChannelPage(c, page); !v.Ok())
            return refuse(std::to_string(c) + ".", v);
    // OkCheck returns a text number, or 0 when the check passes.
    if (const int n = logic.OkCheck()) {
        std::cerr << n << ": " << text(TTextLanguage::English, n) << "\n";
        return 1;
    }
    // Runs only after every page and the OK check have passed.
    logic.WriteBack();
    // Saves only when OUT is given or something was set. Sets without OUT overwrite IN; with
    // neither, the settings are only printed.
    if (pos.size() > 1 || !sets.empty()) {
        r.FileName = pos.size() > 1 ? pos[1] : in;
        r.NameConfirmed = true;
        r.SaveToFile();
    }
    const TJson j = SettingsJson(r);
    if (json) {
        std::cout << j.dump(2) << "\n";
        return 0;
    }
    // The text form prints the same values as the JSON form, read back from it.
    for (const auto& ch : j["Channels"]) {
        std::cout << ch["Channel"].get<int>() << " " << ch["CustomName"].get<std::string>() << " | full "
                  << ch["FullLoRange"] << ".." << ch["FullHiRange"] << " | current " << ch["CurrentLoRange"] << ".."
                  << ch["CurrentHiRange"] << " | colour " << ch["ColorIndex"] << " style " << ch["Style"]
                  << (ch["Visible"].get<bool>() ? " visible" : " hidden")
                  << (ch["ShowMinMax"].get<bool>() ? " min/max" : "") << "\n";
    }
    const auto& g = j["General"];
    std::cout << "left " << g["LeftYAxis"] << " right " << g["RightYAxis"] << " x-axis " << g["XAxisIndex"]
              << " min/max " << g["ShowTableMinMax"] << " window " << g["LoRange"] << ".." << g["HiRange"]
              << (g["TimeStampHasDate"].get<bool>() ? " with date" : "") << "\n";
    return 0;
}

// vro overlay: the curve overlay wizard without a screen. ACTIVE's visible
// window and channels become a new recording with SECOND's visible channels
// appended at slider position P (default the start), written to OUT.
int VerbOverlay(TArgs& args)
{
    const bool json = args.Flag("--json");
    const auto position = args.Option("--position");
    const auto extent = args.Option("--extent");
    args.CheckAllUsed(3);
    const std::string activeName = args.Positional(0, "ACTIVE");
    const std::string secondName = args.Positional(1, "SECOND");
    const std::string out = args.Positional(2, "OUT");
    // The width defaults to 1000. A second --extent part is checked for range but not used.
    long long w = 1000;
    if (extent) {
        const auto comma = extent->find(',');
        w = Number("--extent", extent->substr(0, comma), 1, 100000);
        if (comma != std::string::npos)
            (void)Number("--extent", extent->substr(comma + 1), 1, 100000);
    }
    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    TRecording active, second;
    LoadRecordingFile(activeName, active);
    LoadRecordingFile(secondName, second);
    const std::vector<TRecording*> open = {&active, &second};
    // Returns the number of the text explaining why the overlay cannot be made, or 0 when it can.
    if (const int n = graph::OverlayRefusal(active, active.XAxisIndex, open)) {
        std::cerr << n << ": " << text(TTextLanguage::English, n) << "\n";
        return 1;
    }
    // A null result means the visible window held nothing to extract.
    std::unique_ptr<TRecording> target = ExtractVisibleRange(active);
    if (!target)
        throw std::runtime_error("the visible window of " + activeName + " is empty");
    graph::TCurveOverlay overlay(*target, second, static_cast<int>(w));
    // The position must lie within the slider's range, which is known only once the overlay is
    // built.
    if (position)
        overlay.SetPosition(static_cast<std::int32_t>(
            Number("--position", *position, overlay.Slider().RangeLow, overlay.Slider().RangeHigh)));
    // Saved after any SetPosition, so the file reflects the chosen position.
    target->FileName = out;
    target->NameConfirmed = true;
    target->SaveToFile();
    const graph::TOverlaySlider& f = overlay.Slider();
    if (json) {
        const TJson j = {{"RangeLow", f.RangeLow},         {"RangeHigh", f.RangeHigh},
                         {"SmallStep", f.SmallStep},       {"LargeStep", f.LargeStep},
                         {"Position", overlay.Position()}, {"ChannelCount", target->ChannelCount}};
        std::cout << j.dump(2) << "\n";
    } else {
        std::cout << "position " << overlay.Position() << " of " << f.RangeLow << ".." << f.RangeHigh << " (steps "
                  << f.SmallStep << ", " << f.LargeStep << "), " << target->ChannelCount << " channels\n";
    }
    return 0;
}

} // namespace vro::cli
