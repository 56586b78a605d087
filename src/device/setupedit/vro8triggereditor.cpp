/*
 * Backs the trigger editor, which has two views. The main view holds the events' active flags,
 * their summaries and how they are combined. The event view edits one event's source and its
 * value, window, count or start fields. Load rebuilds the main view from the setup's trigger block
 * after each read or write. OpenEvent fills the event view from that block, and EventOk checks the
 * fields, writes them into the event and the block, and returns to the main view. OpenForStart is
 * the start page's way in: it keeps only the first two events active, and its EventOk closes the
 * whole editor.
 */
#include "device/setupedit/vro8triggereditor.h"

#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/values/dvxdatautils.h"
#include "core/values/dvxdatetime.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"

#include <algorithm>

namespace vro {

// Builds the combination diagram as coordinates. Three fixed lines form a bracket on the right.
// Each combining group gets a box with an output line to the bracket. Four input lines run at kY.
// An input that feeds a box stops at x 30, the box's left edge; the others run on to x 100.
// Example: combination 1 draws one box from y 15, 28 high, with its output at y 29, and inputs 0
// and 1 stop at it. Combination 0 and unknown values draw no box.
TVro8TriggerDrawing Vro8TriggerDrawing(int combination)
{
    TVro8TriggerDrawing d;
    d.Lines = {{130, 10, 100, 10}, {100, 10, 100, 100}, {100, 100, 130, 100}};
    static constexpr int kY[4] = {20, 38, 72, 90};
    bool combined[4] = {false, false, false, false};
    // Each box is 28 wide from x 30, so its output line starts at its right edge, x 58, and outY
    // is the box's middle (15 + 28/2 = 29).
    auto box = [&d](int top, int height, int outY) {
        d.Boxes.push_back({30, top, 28, height});
        d.Lines.push_back({58, outY, 100, outY});
    };
    switch (combination) {
    case 1:
        box(15, 28, 29);
        combined[0] = combined[1] = true;
        break;
    case 2:
        box(15, 62, 46);
        combined[0] = combined[1] = combined[2] = true;
        break;
    case 3:
        box(15, 80, 55);
        std::fill(std::begin(combined), std::end(combined), true);
        break;
    case 4:
        box(15, 28, 29);
        box(67, 28, 81);
        std::fill(std::begin(combined), std::end(combined), true);
        break;
    default: break;
    }
    for (int i = 0; i < 4; ++i)
        d.Lines.push_back({10, kY[i], combined[i] ? 30 : 100, kY[i]});
    return d;
}

// The latest start date-time an event accepts: the largest recorder stamp, converted to a
// date-time. EventOk limits both the date alone and the date plus the time to it.
double TVro8TriggerEditor::LatestStart()
{
    return ConvertDvxDateToDateTime(0x7FFFFFFFu); // 2000 + 2^31-1 s = 2068-01-19 03:14:07
}

// ---- main view ---------------------------------------------------------------------------------

int TVro8TriggerEditor::EventCount() const { return Vro8TriggerEventCount(setup_.ComVersion()); }

// Goes back to the main view with no event open. The channels (only when asked) and the smart
// flags are read only while a device is there. The trigger block is read in any case, so Load
// shows the block as last read.
void TVro8TriggerEditor::Open(bool readChannels)
{
    event_ = -1;
    forStart_ = false;
    closed_ = false;
    if (TVro8Device* dev = setup_.Device()) {
        if (readChannels)
            dev->Measurement.ReadChannels();
        setup_.ReadSmartFlags();
    }
    setup_.ReadBlock(EVro8Block::Trigger);
    Load();
}

// Rebuilds the main view from the block: one active flag and one description per event of the
// layout, plus the combination choice.
void TVro8TriggerEditor::Load()
{
    const TVro8TriggerSetup& t = setup_.TriggerSetup();
    Active.clear();
    Summaries.clear();
    for (int i = 0; i < EventCount(); ++i) {
        Active.push_back(t.Event(i).ActiveState());
        Summaries.push_back(setup_.TriggerDescription(i));
    }
    // Layout 5 offers two combinations and the others five, taken as consecutive texts starting at
    // 915.
    const int combos = setup_.ComVersion() == 5 ? 2 : 5;
    Combination = TVro8Choice::Of(Vro8TextRange(915, 914 + combos), static_cast<int>(t.Combination()));
}

// A checkbox change goes to the block at once: it is written, read back and reloaded, so the view
// shows the block as it was read after the write.
void TVro8TriggerEditor::SetActive(int event, bool on)
{
    setup_.TriggerSetup().Event(event).SetActiveState(on);
    setup_.WriteBlock(EVro8Block::Trigger);
    setup_.ReadBlock(EVro8Block::Trigger);
    Load();
}

void TVro8TriggerEditor::Ok()
{
    TVro8TriggerSetup& t = setup_.TriggerSetup();
    // The bound on Active.size() keeps a view loaded for fewer events from reading past its flags.
    // Ok writes the block without reading it back.
    for (int i = 0; i < EventCount() && i < static_cast<int>(Active.size()); ++i)
        t.Event(i).SetActiveState(Active[static_cast<std::size_t>(i)]);
    t.SetCombination(static_cast<std::uint32_t>(Combination.Value()));
    setup_.WriteBlock(EVro8Block::Trigger);
}

bool TVro8TriggerEditor::Cancel()
{
    // Unsaved edits are dropped by reading the block again. A failed read is ignored and leaves
    // the block as it was, and the view reloads from it either way.
    try {
        setup_.ReadBlock(EVro8Block::Trigger);
    } catch (...) {
    }
    Load();
    // Only an event opened from the main view closes back to the main view (true). Otherwise,
    // including an event opened for the start page, the whole editor closes and false is returned.
    if (event_ >= 0 && !forStart_) {
        event_ = -1;
        return true;
    }
    event_ = -1;
    forStart_ = false;
    closed_ = true;
    return false;
}

// ---- event view --------------------------------------------------------------------------------

std::vector<std::string> TVro8TriggerEditor::ChannelEntries() const
{
    // Layout 5 offers five inputs and the others twelve, as consecutive texts starting at 984.
    const int n = setup_.ComVersion() == 5 ? 5 : 12;
    return Vro8TextRange(984, 983 + n);
}

int TVro8TriggerEditor::DecimalsOf(int sensor, int subChannel) const
{
    // Without the setup's channel lookup, decimals are 0; they are also 0 when no channel is found
    // or it reports more than 8.
    if (!setup_.FindChannel)
        return 0;
    const auto c = setup_.FindChannel(sensor, subChannel);
    return c && c->Decimals <= 8 ? c->Decimals : 0;
}

bool TVro8TriggerEditor::SubChannelShown(bool window) const
{
    // Subchannels are offered only for a smart input: layout 2 and up, an input below the layout's
    // smart-input count, and its smart flag set.
    const int input = (window ? WindowSensor : ValueSensor).Value();
    const int v = setup_.ComVersion();
    return v > 1 && input >= 0 && input < Vro8SmartInputCount(v) && setup_.SensorSetup().SmartFlag(input) != 0;
}

int TVro8TriggerEditor::ValueDecimals(bool window) const
{
    const TVro8Choice& sensor = window ? WindowSensor : ValueSensor;
    const TVro8Choice& sub = window ? WindowSub : ValueSub;
    // Subchannel choices count from 0 while events store them from 1. While the subchannel control
    // is hidden, 0 is passed.
    return DecimalsOf(sensor.Value(), SubChannelShown(window) ? sub.Value() + 1 : 0);
}

void TVro8TriggerEditor::OpenEvent(int event)
{
    // Fills the event view from the stored event. The value and window views both start on the
    // stored sensor and subchannel, so switching the source does not lose them. The decimals each
    // view was shown with are kept, so ChannelChanged can read its texts back.
    event_ = event;
    closed_ = false;
    const TVro8TriggerEventWrapper e = setup_.TriggerSetup().Event(event);
    Heading = FormatMessage(text(911), {std::to_string(event + 1)}); // 911: Event %d
    Source = TVro8Choice::Of(Vro8TextRange(921, 925), e.Source());
    Input = TVro8Choice::Of(Vro8TextRange(938, 939), e.Input());
    Edge = TVro8Choice::Of(Vro8TextRange(941, 942), e.Edge());
    std::vector<std::string> subs;
    for (int n = 1; n <= 32; ++n)
        subs.push_back(FormatMessage(text(982), {std::to_string(n)})); // 982: Subchannel %d
    ValueSensor = TVro8Choice::Of(ChannelEntries(), e.Sensor());
    WindowSensor = TVro8Choice::Of(ChannelEntries(), e.Sensor());
    // A stored subchannel n becomes choice n-1; a stored 0 also shows as the first choice.
    const int sub = e.SubChannel() > 0 ? e.SubChannel() - 1 : 0;
    ValueSub = TVro8Choice::Of(subs, sub);
    WindowSub = TVro8Choice::Of(subs, sub);
    Direction = TVro8Choice::Of(Vro8TextRange(958, 959), e.Direction());
    valueDecimals_ = ValueDecimals(false);
    windowDecimals_ = ValueDecimals(true);
    Value = Vro8FixText(e.Value(), valueDecimals_);
    LoLimit = Vro8FixText(e.LoLimet(), windowDecimals_);
    HiLimit = Vro8FixText(e.HiLimit(), windowDecimals_);
    Count = std::to_string(e.Count());
    Distance = TVro8Choice::Of(Vro8TextRange(946, 954), e.Distance());
    StartMode = TVro8Choice::Of(Vro8TextRange(963, 964), e.StartMode());
    StartDate = DvxDateToText(e.StartDateValue());
    StartTime = DvxTimeToText(e.StartTimeValue());
}

void TVro8TriggerEditor::OpenForStart(int event)
{
    // Only the setup's copy of the block changes here: events 1 and 2 become active, all others
    // inactive, and the combination becomes 0. EventOk then writes the block without reading it
    // back and closes the editor.
    TVro8TriggerSetup& t = setup_.TriggerSetup();
    for (int i = 0; i < TVro8TriggerSetup::kEvents; ++i)
        t.Event(i).SetActiveState(i < 2);
    t.SetCombination(0);
    Load();
    OpenEvent(event);
    forStart_ = true;
}

std::vector<std::string> TVro8TriggerEditor::EventRows() const
{
    // Rows shown for the chosen source, top to bottom. Source 1 shows input (not on layout 5) and
    // edge, 2 the value fields, 3 the window limits, 4 the count fields plus date and time when
    // start mode is 1. Any other source shows only the source row.
    std::vector<std::string> rows{"x13x17xSourceComboBox"};
    switch (Source.Value()) {
    case 1:
        if (setup_.ComVersion() != 5)
            rows.push_back("InputComboBox");
        rows.push_back("EdgeComboBox");
        break;
    case 2:
        rows.push_back("ValueSensorComboBox");
        if (SubChannelShown(false))
            rows.push_back("ValueSubChannelComboBox");
        rows.insert(rows.end(), {"ValueEdit", "DirectionComboBox"});
        break;
    case 3:
        rows.push_back("WindowSensorComboBox");
        if (SubChannelShown(true))
            rows.push_back("WindowSubChannelComboBox");
        rows.insert(rows.end(), {"LoLimitEdit", "HiLimitEdit"});
        break;
    case 4:
        rows.insert(rows.end(), {"CountEdit", "DistanceComboBox", "StartModeComboBox"});
        if (StartMode.Value() == 1)
            rows.insert(rows.end(), {"StartDateEdit", "StartTimeEdit"});
        break;
    default: break;
    }
    return rows;
}

void TVro8TriggerEditor::ChannelChanged(bool window)
{
    // The raw values stay: read with the decimals they were shown with.
    auto reshow = [](std::string& text, int from, int to) {
        try {
            // Example: "1.5" shown with one decimal is raw 15. After a change to a channel with
            // two decimals, the same raw 15 reads 0.15. Text that does not parse stays as it is.
            const std::int64_t raw = ConvertStrToDvxValue(DvxTrim(text), from, 4, true);
            text = Vro8FixText(raw, to);
        } catch (const std::exception&) {
        }
    };
    const int d = ValueDecimals(window);
    if (window) {
        reshow(LoLimit, windowDecimals_, d);
        reshow(HiLimit, windowDecimals_, d);
        windowDecimals_ = d;
    } else {
        reshow(Value, valueDecimals_, d);
        valueDecimals_ = d;
    }
}

TVro8EditResult TVro8TriggerEditor::EventOk()
{
    // Only the fields of the chosen source are checked, each against its raw range, and the first
    // failure returns with its control's name. Source, input, edge and direction are always
    // written. The sensor, value, limits and count fields are written only for the source that
    // uses them, so the others keep their stored values.
    std::int64_t value = 0, lo = 0, hi = 0, count = 0;
    double date = 0, time = 0;
    const int source = Source.Value();
    const int vd = ValueDecimals(false), wd = ValueDecimals(true);
    if (source == 2) {
        if (auto f = Vro8CheckFix("ValueEdit", Value, vd, -30000, 30000, value))
            return f;
    } else if (source == 3) {
        if (auto f = Vro8CheckFix("LoLimitEdit", LoLimit, wd, -30000, 30000, lo))
            return f;
        if (auto f = Vro8CheckFix("HiLimitEdit", HiLimit, wd, -30000, 30000, hi))
            return f;
    } else if (source == 4) {
        if (auto f = Vro8CheckFix("CountEdit", Count, 0, 1, 30000, count))
            return f;
        if (StartMode.Value() == 1) {
            // The date alone must lie between the earliest date given here and LatestStart. Date
            // plus time is checked again, so a time later in the last allowed day fails.
            std::string msg = CheckDateText(StartDate, 36526.0, LatestStart());
            if (!msg.empty())
                return TVro8EditFailure{"StartDateEdit", msg};
            msg = CheckTimeText(StartTime);
            if (!msg.empty())
                return TVro8EditFailure{"StartTimeEdit", msg};
            date = DvxTextToDate(StartDate).value_or(36526.0);
            time = DvxTextToTime(StartTime).value_or(0.0);
            if (date + time > LatestStart())
                return TVro8EditFailure{"StartTimeEdit", FormatMessage(LibraryTexts().DateTimeTooLateError,
                                                                       {DvxDateTimeToText(LatestStart())})};
        }
    }
    TVro8TriggerEventWrapper e = setup_.TriggerSetup().Event(event_);
    e.SetSource(static_cast<std::uint16_t>(source));
    e.SetInput(static_cast<std::uint16_t>(Input.Value()));
    e.SetEdge(static_cast<std::uint16_t>(Edge.Value()));
    if (source == 2 || source == 3) {
        const bool window = source == 3;
        e.SetSensor(static_cast<std::uint8_t>((window ? WindowSensor : ValueSensor).Value()));
        e.SetSubChannel(
            static_cast<std::uint8_t>(SubChannelShown(window) ? (window ? WindowSub : ValueSub).Value() + 1 : 0));
    }
    e.SetDirection(static_cast<std::uint16_t>(Direction.Value()));
    if (source == 2)
        e.SetValue(static_cast<std::int16_t>(value));
    if (source == 3) {
        e.SetLoLimet(static_cast<std::int16_t>(lo));
        e.SetHiLimit(static_cast<std::int16_t>(hi));
    }
    if (source == 4) {
        e.SetCount(static_cast<std::uint16_t>(count));
        e.SetDistance(static_cast<std::uint16_t>(Distance.Value()));
        e.SetStartMode(static_cast<std::uint16_t>(StartMode.Value()));
        if (StartMode.Value() == 1) {
            e.SetStartDateValue(date);
            e.SetStartTimeValue(time);
        }
    }
    // A failed write or read-back returns an empty failure and stays on the event view; the edited
    // values are already in the setup's block.
    try {
        setup_.WriteBlock(EVro8Block::Trigger);
        if (!forStart_)
            setup_.ReadBlock(EVro8Block::Trigger);
    } catch (const std::exception&) {
        return TVro8EditFailure{};
    }
    // The view goes back to the main view only after a successful write. An event opened for the
    // start page closes the whole editor.
    Load();
    if (forStart_) {
        forStart_ = false;
        closed_ = true;
    }
    event_ = -1;
    return std::nullopt;
}

} // namespace vro
