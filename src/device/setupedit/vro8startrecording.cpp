/*
 * Runs the start-recording page. It keeps the choices across openings, checks them against the
 * recorder's live channels, wraps the device and manager in callbacks, and manages the page's run
 * state. Open reads the sensor, trigger and recording blocks and the channel list. Start
 * normalizes and stores the choices, writes the recording block, runs the checks and hands over to
 * StartRun. A recording kept in the recorder is polled by PeriodicUpdate until it ends and is then
 * read out by ReadOut; in automatic mode it restarts after a pause. A recording saved to the PC
 * runs through StartOnline and finishes in OnlineRunEnded.
 */
#include "device/setupedit/vro8startrecording.h"

#include "core/text/texts.h"
#include "core/values/dvxdatautils.h"
#include "core/values/vro8utils.h"
#include "device/manager/vro8manager.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"
#include "link/dvxv24connector.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vro {

// ---- choices -----------------------------------------------------------------------------------

int TVro8StartChoices::RateRow() const
{
    // The recorder target and the PC target each keep their own rate index. An index the table
    // does not know falls back to that target's default row.
    const int row =
        SaveToVro ? TVro8StartRates::RowOfIndex(false, VroRateIndex) : TVro8StartRates::RowOfIndex(true, PcRateIndex);
    return row >= 0 ? row : (SaveToVro ? TVro8StartRates::VroDefaultRow : TVro8StartRates::PcDefaultRow);
}

std::int64_t TVro8StartChoices::Interval() const { return TVro8StartRates::Interval(RateRow()); }

std::int64_t TVro8StartChoices::Samples() const
{
    // An invalid time index counts as the default index.
    const int t = TVro8RecordingTimes::Valid(TimeIndex) ? TimeIndex : TVro8RecordingTimes::DefaultIndex;
    return TVro8RecordingTimes::Samples(RateRow(), t);
}

// The fourth type is offered only when saving to the recorder with communication version 3 or
// higher.
int TVro8StartChoices::TypeCount(bool saveToVro, int comVersion) { return saveToVro && comVersion >= 3 ? 4 : 3; }

bool TVro8StartChoices::AutomaticShown() const
{
    // Types 1 and 3 always offer the automatic choice; type 2 offers it only when saving to the
    // recorder.
    return RecordingType == 1 || RecordingType == 3 || (RecordingType == 2 && SaveToVro);
}

TVro8StartChoices& TVro8StartChoices::Remembered()
{
    // A single static instance holds the choices, so they outlive the page and return on the next
    // opening.
    static TVro8StartChoices choices;
    return choices;
}

// ---- checks ------------------------------------------------------------------------------------

namespace {

// The first channel on the input (and sub-channel unless it is 0), as the
// recorder's channel list holds it.
const TVro8ChannelDescription* FindIn(const std::vector<TVro8ChannelDescription>& list, int input, int sub)
{
    // Sub-channel 0 matches any sub-channel of the input.
    for (const auto& c : list)
        if (c.Input == input && (sub == 0 || c.SubChannel == sub))
            return &c;
    return nullptr;
}

// Detail text of an active trigger's fault, 0 when it is sound.
int TriggerFault(const TVro8TriggerEventWrapper& t, const TVro8StartCheckInput& in)
{
    // Source 1 fails when a recorded channel already uses the trigger's input. Sources 2 and 3
    // need the referenced channel and values within its range. Source 4 fails only for a start in
    // the past, and only when Count is at most 1 and StartMode is not 0.
    switch (t.Source()) {
    case 1: {
        // The digital trigger inputs are inputs of their own: I and J, D on layout 5.
        const int input = in.ComVersion == 5 ? 3 : (t.Input() == 0 ? 8 : 9);
        // The check fails when that trigger input is already among the recorded channels.
        return FindIn(in.Channels, input, 0) ? 1168 : 0;
    }
    case 2: {
        const TVro8ChannelDescription* c = FindIn(in.Channels, t.Sensor(), t.SubChannel());
        if (!c)
            return 1163;
        return t.Value() < c->LoRange || t.Value() > c->HiRange ? 1164 : 0;
    }
    case 3: {
        const TVro8ChannelDescription* c = FindIn(in.Channels, t.Sensor(), t.SubChannel());
        if (!c)
            return 1163;
        if (t.LoLimet() < c->LoRange || t.LoLimet() > c->HiRange || t.HiLimit() < c->LoRange ||
            t.HiLimit() > c->HiRange)
            return 1165;
        // The values are widened to 64 bits before subtracting, so wide ranges cannot overflow.
        const std::int64_t span = std::int64_t{c->HiRange} - c->LoRange;
        const std::int64_t width = std::int64_t{t.HiLimit()} - t.LoLimet();
        // The window between the limits must be at least three steps of span/200, and a step is at
        // least 1. For example, range 0..1000 gives step 5, so limits 100 and 110 (width 10) fail
        // against 15.
        return width < 3 * std::max<std::int64_t>(1, span / 200) ? 1166 : 0;
    }
    case 4: {
        if (t.Count() > 1 || t.StartMode() == 0)
            return 0;
        // The date part and the time of day are combined before comparing with the check's Now.
        const double start = ConvertDvxDateToDateTime(DvxDatePart(t.StartDate()) + DvxTimeOfDay(t.StartTime()));
        return start < in.Now ? 1167 : 0;
    }
    default: return 0;
    }
}

} // namespace

TVro8StartCheck Vro8CheckStart(const TVro8StartChoices& ch, const TVro8StartCheckInput& in)
{
    TVro8StartCheck r;
    // Channels, Interval and Samples are filled first, so a failing result still reports them.
    r.Channels = static_cast<int>(in.Channels.size());
    r.Interval = ch.Interval();
    r.Samples = ch.Samples();
    // Each failure sets the text number and its message, then returns a copy of r.
    auto fail = [&r](int n) {
        r.Text = n;
        r.Message = text(n);
        return r;
    };
    if (r.Channels == 0)
        return fail(1154);
    const std::int64_t channels = r.Channels;
    // The rate, length and size checks apply to every type except 2. The trigger checks below
    // apply to every type except 0.
    if (ch.RecordingType != 2) {
        if (ch.SaveToVro && in.Sensors) {
            const TVro8SensorSetupWrapper b = in.Sensors->Sensor(1);
            // When saving to the recorder with sensor record 1 active in a mode above 2, the
            // interval must be at least 10.
            if (b.ActiveState() && b.Mode() > 2 && r.Interval < 10)
                return fail(1169);
        }
        if (ch.SaveToVro) {
            // When saving to the recorder, the interval must reach half the channel count, rounded
            // up. For example, 5 channels need 3.
            if (r.Interval < (channels + 1) / 2)
                return fail(1171);
        } else {
            // interval / 10000 s < (2 ch + 6) * 11 / min(baud, 115000), in integers.
            const std::int64_t baud = std::clamp<std::int64_t>(in.BaudRate, 1, 115000);
            // For example, 4 channels at 115000 baud need (8 + 6) * 11 * 10000 = 1540000. An
            // interval of 13 gives 1495000 and fails, while 14 passes.
            if (r.Interval * baud < (2 * channels + 6) * 11 * 10000)
                return fail(1157);
        }
        if (r.Samples < 500)
            return fail(1158);
        if (ch.SaveToVro && in.Sensors && r.Interval < 10) {
            // An active smart input among the first four records rules out intervals under 10.
            for (int i = 0; i < 4 && i < Vro8SensorCount(in.ComVersion); ++i)
                if (in.Sensors->Sensor(i).ActiveState() && in.Sensors->SmartFlag(i) != 0)
                    return fail(1173);
        }
        const std::int64_t total = channels * r.Samples;
        // Channels times samples may reach 500000 when saving to the recorder and 1000000 when
        // saving to the PC.
        if (ch.SaveToVro ? total > 500000 : total > 1000000)
            return fail(ch.SaveToVro ? 1170 : 1159);
    }
    // Without a trigger block the trigger checks are skipped.
    if (ch.RecordingType != 0 && in.Triggers) {
        const int events = Vro8TriggerEventCount(in.ComVersion);
        bool any = false;
        for (int i = 0; i < events; ++i) {
            const TVro8TriggerEventWrapper t = in.Triggers->Event(i);
            if (!t.ActiveState())
                continue;
            any = true;
            // The first faulty active trigger ends the check. Its 1-based number and detail text
            // go into both the result and the message.
            if (const int detail = TriggerFault(t, in)) {
                r.Text = 1156;
                r.Trigger = i + 1;
                r.Detail = detail;
                r.Message = text(1156) + " " + std::to_string(i + 1) + "\n" + text(detail); // 1156: There is an...
                return r;
            }
        }
        // A triggered type needs at least one active trigger.
        if (!any)
            return fail(1155);
    }
    return r;
}

// ---- services ----------------------------------------------------------------------------------

TVro8StartServices Vro8DeviceStartServices(TVro8Device& dev)
{
    TVro8StartServices s;
    // The lambdas hold a reference to dev, so the services must not outlive the device. Only a
    // return of 1 counts as started.
    s.StartRemote = [&dev](bool repeat) { return dev.RemoteRecording.StartRemoteRecording(repeat) == 1; };
    s.GetRecorderState = [&dev] { return dev.RemoteRecording.GetRecorderState(); };
    s.StopRemote = [&dev] { dev.RemoteRecording.StopRemoteRecording(); };
    s.ReadChannels = [&dev] {
        TVro8Measurement& meas = dev.Measurement;
        meas.ReadChannels();
        std::vector<TVro8ChannelDescription> out;
        for (int i = 0; i < meas.ChannelCount(); ++i)
            out.push_back(meas.Channel(i));
        return out;
    };
    s.BaudRate = [&dev] { return dev.Connector().GetBaudrate(); };
    // A steady clock is used, so the pause timing is not moved by changes to the wall clock.
    s.NowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    s.Now = [] { return DvxNow(); };
    return s;
}

TVro8StartServices Vro8StartServices(TVro8Manager& m)
{
    // The device services are extended with download and series preparation, both of which go
    // through the manager.
    TVro8StartServices s = Vro8DeviceStartServices(m.Device());
    s.Download = [&m](bool saveToFile) { return m.DownloadRemoteRecording(saveToFile); };
    s.PrepareSeries = [&m](const std::string& base, int number, const std::string& comment) {
        m.SeriesBaseName = base;
        m.SeriesNumber = number;
        m.RecordingComment = comment;
    };
    return s;
}

// ---- the page ----------------------------------------------------------------------------------

TVro8StartRecording::TVro8StartRecording(TVro8Setup& setup, TVro8StartServices services, TVro8StartChoices& choices)
    : setup_(setup), svc_(std::move(services)), choices_(choices)
{}

void TVro8StartRecording::Open()
{
    setup_.ReadBlock(EVro8Block::Sensor);
    setup_.ReadBlock(EVro8Block::Trigger);
    setup_.ReadBlock(EVro8Block::Recording);
    // Without a channel service the channel list is left as it was.
    if (svc_.ReadChannels)
        channels_ = svc_.ReadChannels();
    ChoicesChanged();
    RefreshNeeded = false;
}

void TVro8StartRecording::ChoicesChanged()
{
    // Remembered choices are brought back into range for the current version and target. For
    // example, type 3 from a recorder run becomes 0 when saving to the PC.
    if (choices_.RecordingType < 0 ||
        choices_.RecordingType >= TVro8StartChoices::TypeCount(choices_.SaveToVro, setup_.ComVersion()))
        choices_.RecordingType = 0;
    if (TVro8StartRates::RowOfIndex(false, choices_.VroRateIndex) < 0)
        choices_.VroRateIndex = TVro8StartRates::IndexOfRow(false, TVro8StartRates::VroDefaultRow);
    if (TVro8StartRates::RowOfIndex(true, choices_.PcRateIndex) < 0)
        choices_.PcRateIndex = TVro8StartRates::IndexOfRow(true, TVro8StartRates::PcDefaultRow);
    if (!TVro8RecordingTimes::Valid(choices_.TimeIndex))
        choices_.TimeIndex = TVro8RecordingTimes::DefaultIndex;
    // The recording option is kept within 0..1 and the pre-trigger within 0..10.
    choices_.RecordingOption = std::clamp(choices_.RecordingOption, 0, 1);
    choices_.PreTrigger = std::clamp(choices_.PreTrigger, 0, 10);
}

std::vector<std::string> TVro8StartRecording::Controls() const
{
    const std::string rate = "SampleRateComboBox", time = "x15x30xRecordingTimeComboBox",
                      automatic = "x44x45xAutomaticModeComboBox", trigger = "TriggerSettingsLabel";
    std::vector<std::string> out{"x60x63xRecordingTypeComboBox", "x47x48xSaveRecordingDataComboBox",
                                 "SensorSettingsLabel"};
    auto add = [&out](std::initializer_list<std::string> l) { out.insert(out.end(), l); };
    // Type 3 and any other value get the start and stop trigger labels.
    switch (choices_.RecordingType) {
    case 0: add({rate, time, "x54x55xRecordingOptionComboBox"}); break;
    case 1: add({rate, time, trigger, "x33x43xPreTriggerComboBox", automatic}); break;
    case 2:
        add({trigger});
        if (choices_.SaveToVro)
            add({automatic});
        break;
    default: add({"StartTriggerLabel", "StopTriggerLabel", rate, time, automatic}); break;
    }
    // A recorder run takes a name and a PC run takes a comment.
    out.push_back(choices_.SaveToVro ? "NameEdit" : "CommentMemo");
    return out;
}

std::vector<std::string> TVro8StartRecording::TypeEntries() const
{
    // Type texts start at 1234, so a TypeCount of 4 gives texts 1234 to 1237.
    return Vro8TextRange(1234, 1233 + TVro8StartChoices::TypeCount(choices_.SaveToVro, setup_.ComVersion()));
}

std::vector<std::string> TVro8StartRecording::RateEntries() const
{
    std::vector<std::string> out;
    // The table flag is true for the PC, matching how RateRow looks up PcRateIndex.
    for (int i = 0; i < TVro8StartRates::Count(!choices_.SaveToVro); ++i)
        out.emplace_back(TVro8StartRates::Label(!choices_.SaveToVro, i));
    return out;
}

std::vector<std::string> TVro8StartRecording::TimeEntries() const
{
    return Vro8TextRange(TVro8RecordingTimes::FirstText,
                         TVro8RecordingTimes::FirstText + TVro8RecordingTimes::Count - 1);
}

std::string TVro8StartRecording::SensorSummary() const
{
    // A smart sensor's text is asked from the recorder (R 52). While a
    // "Save to PC" run streams, the link belongs to the run's worker: the
    // summary is the one made before the run.
    if (state_ == EState::OnlineRun && sensorSummary_)
        return *sensorSummary_;
    std::string out;
    // Each call stores its result in sensorSummary_, so a summary already exists before a PC run
    // takes over the link.
    for (int i = 0; i < Vro8SensorCount(setup_.ComVersion()); ++i) {
        if (!setup_.Data.Sensors.Sensor(i).ActiveState())
            continue;
        if (!out.empty())
            out += "\n";
        out += Vro8ChannelLetter(i) + ": " + setup_.SensorDescription(i);
    }
    sensorSummary_ = out.empty() ? text(1154) : out; // 1154: No measurement channel is active.
    return *sensorSummary_;
}

std::string TVro8StartRecording::TriggerSummary() const
{
    std::string out;
    for (int i = 0; i < Vro8TriggerEventCount(setup_.ComVersion()); ++i) {
        if (!setup_.Data.Triggers.Event(i).ActiveState())
            continue;
        if (!out.empty())
            out += "\n";
        out += std::to_string(i + 1) + ": " + setup_.TriggerDescription(i);
    }
    return out.empty() ? text(1155) : out; // 1155: No trigger is active.
}

bool TVro8StartRecording::HasStartStopSummaries() const { return setup_.ComVersion() >= 3; }
// Trigger events 0 and 1 are described as the start trigger and the stop trigger.
std::string TVro8StartRecording::StartTriggerSummary() const { return setup_.TriggerDescription(0); }
std::string TVro8StartRecording::StopTriggerSummary() const { return setup_.TriggerDescription(1); }

TVro8StartCheck TVro8StartRecording::Check() const
{
    TVro8StartCheckInput in;
    in.ComVersion = setup_.ComVersion();
    in.Sensors = &setup_.Data.Sensors;
    in.Triggers = &setup_.Data.Triggers;
    in.Channels = channels_;
    // Without a baud service, 460800 is used, which the check clamps to 115000.
    in.BaudRate = svc_.BaudRate ? svc_.BaudRate() : 460800;
    in.Now = svc_.Now ? svc_.Now() : DvxNow();
    return Vro8CheckStart(choices_, in);
}

void TVro8StartRecording::StoreIntoBlock()
{
    TVro8RecordingSetup& r = setup_.RecordingSetup();
    r.SetRecordingType(static_cast<std::uint16_t>(choices_.RecordingType));
    r.SetDuration(static_cast<std::uint16_t>(choices_.TimeIndex));
    r.SetSimpleCurvMode(static_cast<std::uint16_t>(choices_.RecordingOption));
    r.SetTriggerPosition(static_cast<std::uint16_t>(choices_.PreTrigger));
    // The block stores the rate row, not the position in the combo box.
    r.SetSampleRate(static_cast<std::uint16_t>(choices_.RateRow()));
    r.SetRecordingName(choices_.Name);
}

std::optional<TVro8StartRecording::TNotice> TVro8StartRecording::Start()
{
    // The choices are normalized first, because they may come from an earlier opening.
    ChoicesChanged();
    choices_.Name = DvxTrim(choices_.Name);
    if (choices_.SaveToVro)
        StoreIntoBlock();
    try {
        // The recording block is written even for a PC run. The channels are then reread so the
        // check sees the recorder's current list. A link error ends Start with the error's text.
        setup_.WriteBlock(EVro8Block::Recording);
        if (svc_.ReadChannels)
            channels_ = svc_.ReadChannels();
    } catch (const std::exception& e) {
        return TNotice{e.what(), true};
    }
    const TVro8StartCheck check = Check();
    if (!check.Ok())
        return TNotice{check.Message, false};
    if (choices_.SaveToVro && choices_.Name.empty())
        return TNotice{text(1172), false}; // 1172: No Name entered.
    if (!choices_.SaveToVro && !svc_.StartOnline)
        return TNotice{text(684), false}; // 684: The action selected cannot be carried out due to an...
    automatic_ = choices_.AutomaticInEffect();
    std::string base;
    // An automatic series needs a base name; a cancelled or empty answer ends Start without a
    // notice.
    if (automatic_) {
        const std::optional<std::string> name = svc_.AskSeriesName ? svc_.AskSeriesName() : std::nullopt;
        if (!name || name->empty())
            return std::nullopt;
        base = *name;
    }
    // The series starts at number 1 with the entered comment.
    if (svc_.PrepareSeries)
        svc_.PrepareSeries(base, 1, choices_.Comment);
    files_.clear();
    return StartRun(false);
}

std::optional<TVro8StartRecording::TNotice> TVro8StartRecording::StartRun(bool repeat)
{
    if (!choices_.SaveToVro) {
        // The summary is made before the run, while the link is still free; a failure ends
        // StartRun with the error's text.
        if (!sensorSummary_) {
            try {
                (void)SensorSummary();
            } catch (const std::exception& e) {
                return TNotice{e.what(), true};
            }
        }
        state_ = EState::OnlineRun;
        if (svc_.SetBusy)
            svc_.SetBusy(true, false);
        // If StartOnline returns false the busy state ends at once; otherwise OnlineRunEnded ends
        // it.
        if (!svc_.StartOnline(automatic_, repeat, choices_))
            EndBusy();
        return std::nullopt;
    }
    bool started = false;
    try {
        // Both an exception and a refused start return the page to editing.
        started = svc_.StartRemote(repeat);
    } catch (const std::exception& e) {
        EndBusy();
        return TNotice{e.what(), true};
    }
    if (!started) {
        EndBusy();
        return TNotice{text(1281), false}; // 1281: Measurement in the VRO could not be started!!
    }
    state_ = EState::RemoteRunning;
    // startedHere_ lets PeriodicUpdate read out only runs this page started, not runs taken over
    // by Watch.
    startedHere_ = true;
    cancel_ = false;
    phase_ = 0;
    stateLine_ = PhaseText(0);
    if (svc_.SetBusy)
        svc_.SetBusy(true, true);
    return std::nullopt;
}

std::string TVro8StartRecording::PhaseText(int phase)
{
    const std::string t = text(1282); // 1282: Measurement in the VRO is running
    switch (phase) {
    case 1:
    // The dots grow to three at phase 3 and shrink again, cycling with PeriodicUpdate's phase
    // counter 0..5.
    case 5: return ". " + t + " .";
    case 2:
    case 4: return ".. " + t + " ..";
    case 3: return "... " + t + " ...";
    default: return t;
    }
}

// Per mille becomes whole per cent after clamping. For example, 537 shows 53 %.
void TVro8StartRecording::SetProgress(int perMille)
{
    // 1284: Opening measurement in VroWin...
    stateLine_ = text(1284) + "\n" + std::to_string(std::clamp(perMille, 0, 1000) / 10) + " %";
}

// Returns the page to editing from any state, clears the run flags and the state line, and
// releases the busy state.
void TVro8StartRecording::EndBusy()
{
    state_ = EState::Editing;
    startedHere_ = false;
    automatic_ = false;
    stateLine_.clear();
    if (svc_.SetBusy)
        svc_.SetBusy(false, false);
}

std::optional<TVro8StartRecording::TNotice> TVro8StartRecording::PeriodicUpdate()
{
    // No state is read during the pause. After kPauseMs the next run of the series starts as a
    // repeat.
    if (state_ == EState::Pausing) {
        // No state polling in the pause: the finished run would be read out twice.
        if (svc_.NowMs() - pauseStart_ < kPauseMs)
            return std::nullopt;
        return StartRun(true);
    }
    if (state_ != EState::RemoteRunning)
        return std::nullopt;
    std::int32_t state = 2;
    try {
        state = svc_.GetRecorderState();
    } catch (const std::exception& e) {
        EndBusy();
        return TNotice{e.what(), true};
    }
    // State 0 means the run is still going, so the dots advance. State 1 leads to the readout for
    // a run started here. Any other state ends the busy state quietly.
    if (state == 0) {
        phase_ = (phase_ + 1) % 6;
        stateLine_ = PhaseText(phase_);
        return std::nullopt;
    }
    if (state == 1 && startedHere_)
        return ReadOut();
    EndBusy();
    return std::nullopt;
}

std::optional<TVro8StartRecording::TNotice> TVro8StartRecording::ReadOut()
{
    state_ = EState::ReadingOut;
    SetProgress(0);
    std::string file;
    try {
        // In automatic mode the download also saves to a file.
        file = svc_.Download(automatic_);
    } catch (const EVro8SaveFailed&) {
        // The recording went to the documents unsaved; the series ends.
        EndBusy();
        return TNotice{text(18), false}; // 18: The file could not be saved under the specified file...
    } catch (const std::exception& e) {
        // cancel_ is read before EndBusy clears the state. A failure after Stop counts as the
        // cancel and gives no notice.
        const bool cancelled = cancel_;
        EndBusy();
        if (cancelled)
            return std::nullopt;
        return TNotice{e.what(), true};
    }
    // A cancel during a successful download ends the series without a pause.
    if (cancel_) {
        EndBusy();
        return std::nullopt;
    }
    if (!file.empty())
        files_.push_back(file);
    if (!automatic_) {
        EndBusy();
        return std::nullopt;
    }
    // An automatic series pauses for kPauseMs before PeriodicUpdate starts the recorder again.
    state_ = EState::Pausing;
    stateLine_ = text(1283); // 1283: Saving measurement to file...
    pauseStart_ = svc_.NowMs();
    return std::nullopt;
}

// Follows a run that this page did not start. When that run ends, PeriodicUpdate ends the busy
// state instead of reading the run out.
void TVro8StartRecording::Watch()
{
    state_ = EState::RemoteRunning;
    startedHere_ = false;
    automatic_ = false;
    phase_ = 0;
    stateLine_ = PhaseText(0);
    if (svc_.SetBusy)
        svc_.SetBusy(true, true);
}

void TVro8StartRecording::Stop()
{
    // During a readout, Stop only marks the cancel; ReadOut ends the run when the download
    // returns.
    if (state_ == EState::ReadingOut) {
        cancel_ = true;
        return;
    }
    if (state_ == EState::RemoteRunning || state_ == EState::Pausing) {
        // Errors from stopping are ignored, so EndBusy below still returns the page to editing.
        try {
            if (svc_.StopRemote)
                svc_.StopRemote();
        } catch (...) {
        }
    }
    EndBusy();
}

void TVro8StartRecording::OnlineRunEnded()
{
    if (state_ != EState::OnlineRun)
        return;
    // In automatic mode the series continues with a repeat run, and any notice that run returns is
    // dropped.
    if (automatic_) {
        StartRun(true);
        return;
    }
    EndBusy();
}

} // namespace vro
