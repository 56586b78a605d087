/*
 * Edits the sensor records of the recorder's setup in two views: a channel list, and a settings
 * form whose fields depend on the channel's class and mode. Open reads the sensor block and Build
 * lays out the rows, adding sub-rows from the smart flags. Refresh rereads the live channels and
 * smart flags, and it rebuilds the rows only when the flags changed or the channel count differs.
 * OpenSettings fills the form and keeps the record in record_ and its class in class_.
 * SettingsRows names the controls to show, and SettingsOk checks only those fields before storing
 * them and writing the block. Channels described as CAN-Bus can neither be clicked nor opened
 * here.
 */
#include "device/setupedit/vro8sensoreditor.h"

#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/values/dvxdatautils.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"

#include <algorithm>

namespace vro {

namespace {

// These are object names of the form controls; SettingsRows returns them and check failures name
// them.
const char* const kLoRange = "LoRangeEdit";
const char* const kHiRange = "HiRangeEdit";
const char* const kUnit = "UnitComboBox";
const char* const kDecimals = "x44x47xDecimalFormatComboBox";
const char* const kSignal = "InputSignalComboBox";
const char* const kMode = "ModusComboBox";
const char* const kVolume = "VolEdit";
const char* const kPressure = "PressureEdit";
const char* const kFactor = "FactorEdit";

// The comparison is made on trimmed text, so padding around the description does not matter.
bool IsCanBus(const std::string& summary) { return DvxTrim(summary) == "CAN-Bus"; }

} // namespace

// ---- list view ---------------------------------------------------------------------------------

void TVro8SensorEditor::Open(bool readBlock)
{
    // No record is being edited while the list is open.
    record_ = -1;
    if (readBlock)
        setup_.ReadBlock(EVro8Block::Sensor);
    Build();
    Refresh();
}

void TVro8SensorEditor::Build()
{
    // The communication version decides how many channels and smart inputs exist.
    const int v = setup_.ComVersion();
    TVro8SensorSetup& s = setup_.SensorSetup();
    Rows.clear();
    for (int i = 0; i < Vro8SensorCount(v); ++i) {
        TRow row;
        row.Caption = FormatMessage(text(1026), {Vro8ChannelLetter(i)}); // 1026: Channel %s
        // Only the first smart-capable inputs get sub-rows, one per count in their smart flag. For
        // example, a flag of 3 gives sub-rows 1 to 3.
        if (i < Vro8SmartInputCount(v)) {
            for (int j = 0; j < s.SmartFlag(i); ++j) {
                TSubRow sub;
                sub.Caption = "  |" + FormatMessage(text(1027), {std::to_string(j + 1)}); // 1027: - Sub %d
                sub.Label = "  |-> ";
                // Without a device the sub-row keeps only its label prefix.
                if (TVro8Device* dev = setup_.Device())
                    sub.Label += dev->SetupBlocks.SubChannelText(i, j);
                row.Subs.push_back(sub);
            }
        }
        Rows.push_back(row);
    }
    // Clearing the changed mark after building lets Refresh notice later flag changes.
    s.ClearSmartFlagsChanged();
}

void TVro8SensorEditor::Refresh()
{
    // Live channels and smart flags are read only when a device is attached. Otherwise the rows
    // show the setup as it is held.
    if (TVro8Device* dev = setup_.Device()) {
        dev->Measurement.ReadChannels();
        setup_.ReadSmartFlags();
    }
    // A rebuild is needed when the smart flags changed or when the version's channel count no
    // longer matches the number of rows.
    if (setup_.SensorSetup().SmartFlagsChanged() ||
        Rows.size() != static_cast<std::size_t>(Vro8SensorCount(setup_.ComVersion())))
        Build();
    const TVro8SensorSetup& s = setup_.SensorSetup();
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        TRow& row = Rows[i];
        const TVro8SensorSetupWrapper w = s.Sensor(static_cast<int>(i));
        row.Checked = w.ActiveState();
        row.Summary = setup_.SensorDescription(static_cast<int>(i));
        // A CAN-Bus channel cannot be opened, and its sub-rows are disabled together with it.
        row.Clickable = !IsCanBus(row.Summary);
        for (std::size_t j = 0; j < row.Subs.size(); ++j) {
            // A set bit in the sub-channel mask marks that sub-channel as off, so Checked is the
            // inverse of the bit.
            row.Subs[j].Checked = !GetBit(w.SubChannelMask(), static_cast<int>(j));
            row.Subs[j].Enabled = row.Clickable;
        }
    }
}

void TVro8SensorEditor::SetActive(int record, bool on)
{
    setup_.SensorSetup().Sensor(record).SetActiveState(on);
    // The row is updated in place rather than rebuilt. An index outside the rows changes only the
    // record.
    if (record >= 0 && static_cast<std::size_t>(record) < Rows.size())
        Rows[static_cast<std::size_t>(record)].Checked = on;
    setup_.WriteBlock(EVro8Block::Sensor);
}

void TVro8SensorEditor::SetSubActive(int record, int sub, bool on)
{
    TVro8SensorSetupWrapper w = setup_.SensorSetup().Sensor(record);
    // Switching a sub-channel on clears its mask bit, and switching it off sets the bit.
    w.SetSubChannelMask(SetBit(w.SubChannelMask(), sub, !on));
    setup_.WriteBlock(EVro8Block::Sensor);
}

void TVro8SensorEditor::Ok() { setup_.WriteBlock(EVro8Block::Sensor); }

// ---- settings view -----------------------------------------------------------------------------

TVro8SensorEditor::EClass TVro8SensorEditor::ClassOf(int record, int comVersion)
{
    // On layout 5, records 0 to 2 are analog, 3 is a counter and the rest are calculated. On other
    // versions, 0 to 7 are analog, 8 and 9 are counters and the rest are calculated.
    if (comVersion == 5)
        return record <= 2 ? EClass::Analog : record == 3 ? EClass::Counter : EClass::Calculated;
    return record <= 7 ? EClass::Analog : record <= 9 ? EClass::Counter : EClass::Calculated;
}

int TVro8SensorEditor::ChosenDecimals() const
{
    const int d = Decimals.Value();
    return d >= 0 && d <= 8 ? d : 0;
}

int TVro8SensorEditor::PressureDecimals() const
{
    int d = 0;
    const TVro8Device* dev = setup_.Device();
    // The pressure decimals follow the first live channel's decimals. Without a device or a
    // channel, or when the value is outside 0..8, they start from 0.
    if (dev && dev->Measurement.ChannelCount() > 0)
        d = dev->Measurement.Channel(0).Decimals;
    if (d < 0 || d > 8)
        d = 0;
    // A value of 3 stays 3; any other value gains one, up to 8. For example, 2 gives 3, 0 gives 1,
    // and 8 stays 8.
    return d == 3 ? 3 : std::min(d + 1, 8);
}

bool TVro8SensorEditor::OpenSettings(int record)
{
    const int v = setup_.ComVersion();
    // Returns false without opening the form for a record outside the version's channels or for a
    // CAN-Bus channel.
    if (record < 0 || record >= Vro8SensorCount(v))
        return false;
    if (IsCanBus(setup_.SensorDescription(record)))
        return false;
    record_ = record;
    class_ = ClassOf(record, v);
    cancelShown_ = true;
    const TVro8SensorSetupWrapper w = setup_.SensorSetup().Sensor(record);
    // Record headings are consecutive texts starting at 999.
    Heading = text(999 + record);
    Name = w.Name();
    Decimals = TVro8Choice::Of(Vro8TextRange(1040, 1043), w.Decimals());
    const int d = ChosenDecimals();
    std::vector<std::string> signals;
    if (class_ != EClass::Calculated)
        for (int t : Vro8SignalTypeList(record, v))
            signals.push_back(text(Vro8SignalTypeText(t)));
    // A calculated channel has no signal choice, so Signal becomes an empty list.
    Signal = class_ == EClass::Calculated ? TVro8Choice{} : TVro8Choice::Of(signals, w.Signal());
    LoRange = Vro8FixText(w.LoRange(), d);
    HiRange = Vro8FixText(w.HiRange(), d);
    // Volume and pressure come from the low and high factor words. The pressure uses its own
    // decimals, and the factor is always shown with 2 decimals.
    Volume = Vro8FixText(w.FactorLow(), d);
    Pressure = Vro8FixText(w.FactorHigh(), PressureDecimals());
    Factor = Vro8FixText(w.Factor(), 2);
    Unit = w.MUnit();
    // Counters have no mode, so the counter unit list is set and the method returns before any
    // mode list is built.
    if (class_ == EClass::Counter) {
        Mode = TVro8Choice{};
        UnitList = {"Hz", "kHz", "/min", "l/min", "USG/min"};
        UnitFreeText = true;
        return true;
    }
    std::vector<std::string> modes;
    if (class_ == EClass::Calculated) {
        modes = {text(1064), text(1065)}; // 1064: Differential; 1065: Power p*Q
    } else {
        modes = {text(1018), text(1019)}; // 1018: Automatic detection; 1019: Manual
        // The empty entry at index 2 places the two extra modes at indices 3 and 4. Block value 4
        // is the one that SettingsRows, ModeChanged and DecimalsChanged test for.
        if (record == 1 && v != 5)
            // 1062: Pressure difference dP; 1063: Orifice measurement Q=f(dP)
            modes.insert(modes.end(), {"", text(1062), text(1063)});
    }
    Mode = TVro8Choice::Of(modes, w.Mode());
    UnitList.clear();
    // ModeChanged fills the unit list and unit for the chosen mode.
    ModeChanged();
    return true;
}

std::vector<std::string> TVro8SensorEditor::SettingsRows() const
{
    // Analog mode 1 shows the range fields. For analog record 1 outside layout 5, mode 4 shows
    // volume and pressure. Calculated mode 1 shows the unit and high range. Any other mode shows
    // only the mode choice.
    switch (class_) {
    case EClass::Counter: return {kSignal, kUnit, kFactor, kHiRange, kDecimals};
    case EClass::Calculated:
        if (Mode.Value() == 1)
            return {kMode, kUnit, kHiRange, kDecimals};
        return {kMode};
    case EClass::Analog:
        if (Mode.Value() == 1)
            return {kMode, kSignal, kLoRange, kHiRange, kUnit, kDecimals};
        if (Mode.Value() == 4 && record_ == 1 && setup_.ComVersion() != 5)
            return {kMode, kDecimals, kUnit, kVolume, kPressure};
        return {kMode};
    }
    return {};
}

void TVro8SensorEditor::ModeChanged()
{
    // Each mode change restores the unit from the record rather than keeping what the field held.
    const std::string munit = setup_.SensorSetup().Sensor(record_).MUnit();
    if (class_ == EClass::Analog) {
        if (Mode.Value() == 1) {
            UnitList = {"bar", "psi", "MPa", "°C", "°F", "Kelvin", "l/min", "USG/min", "kW", "PS", "hp"};
            UnitFreeText = true;
        } else if (Mode.Value() == 4 && record_ == 1 && setup_.ComVersion() != 5) {
            UnitList = {text(891), "l/min"}; // 891: Read from sensor
            UnitFreeText = true;
        }
        Unit = munit;
    } else if (class_ == EClass::Calculated && Mode.Value() == 1) {
        UnitList = {"kW", "PS", "hp"};
        UnitFreeText = false;
        Unit = UnitList.front();
        for (const std::string& u : UnitList)
            if (DvxTrim(u) == DvxTrim(munit)) {
                Unit = u;
                break;
            }
    }
}

void TVro8SensorEditor::DecimalsChanged()
{
    // This applies only to analog record 1 in mode 4 outside layout 5, where the volume field is
    // shown with the channel's decimals.
    if (!(class_ == EClass::Analog && record_ == 1 && Mode.Value() == 4 && setup_.ComVersion() != 5))
        return;
    TVro8SensorSetupWrapper w = setup_.SensorSetup().Sensor(record_);
    // The volume text is read with the record's previous decimals, capped at 8. This keeps the raw
    // value unchanged when it is shown again with the new decimals.
    const int old = std::min<int>(w.Decimals(), 8);
    std::string t = Volume;
    std::int64_t raw = 0;
    try {
        raw = ConvertStrToDvxValue(DvxTrim(t), old, 4, true);
    } catch (const std::exception&) {
        // Text that does not convert falls back to the stored volume.
        raw = w.FactorLow();
    }
    // The record takes the new decimals at once, so a later change reads the volume text with
    // them.
    w.SetDecimals(static_cast<std::uint16_t>(Decimals.Value()));
    Volume = Vro8FixText(raw, ChosenDecimals());
}

TVro8EditResult TVro8SensorEditor::SettingsOk()
{
    cancelShown_ = false;
    const int d = ChosenDecimals();
    // Only controls the form shows are checked, so hidden fields cannot make the check fail.
    const std::vector<std::string> rows = SettingsRows();
    const auto shown = [&rows](const char* name) { return std::find(rows.begin(), rows.end(), name) != rows.end(); };
    std::int64_t lo = 0, hi = 0, vol = 0, pressure = 0, factor = 0;
    if (class_ == EClass::Analog) {
        if (Mode.Value() == 1) {
            if (auto f = Vro8CheckFix(kLoRange, LoRange, d, -30000, 30000, lo))
                return f;
            if (auto f = Vro8CheckFix(kHiRange, HiRange, d, -30000, 30000, hi))
                return f;
        }
        // The pressure is read with its own decimals and the volume with the chosen ones. Both
        // must lie in 0..30000.
        if (shown(kPressure)) {
            if (auto f = Vro8CheckFix(kPressure, Pressure, PressureDecimals(), 0, 30000, pressure))
                return f;
            if (auto f = Vro8CheckFix(kVolume, Volume, d, 0, 30000, vol))
                return f;
        }
    } else if (shown(kHiRange)) {
        // For counters, and for calculated mode 1, the high range must lie in 100..30000.
        if (auto f = Vro8CheckFix(kHiRange, HiRange, d, 100, 30000, hi))
            return f;
        if (class_ == EClass::Counter)
            if (auto f = Vro8CheckFix(kFactor, Factor, 2, 0, 2147483647, factor))
                return f;
    }
    // Every shown field passed: now the record takes them.
    TVro8SensorSetupWrapper w = setup_.SensorSetup().Sensor(record_);
    // The decimals are stored whatever the form showed.
    w.SetDecimals(static_cast<std::uint16_t>(Decimals.Value()));
    if (class_ == EClass::Analog) {
        if (Mode.Value() == 1) {
            w.SetLoRange(static_cast<std::int16_t>(lo));
            w.SetHiRange(static_cast<std::int16_t>(hi));
        }
        if (shown(kPressure)) {
            // Values checked to 0..30000 fit the 16-bit factor words.
            w.SetFactorHigh(static_cast<std::uint16_t>(pressure));
            w.SetFactorLow(static_cast<std::uint16_t>(vol));
        }
        w.SetMode(static_cast<std::uint16_t>(Mode.Value()));
    } else {
        if (shown(kHiRange))
            w.SetHiRange(static_cast<std::int16_t>(hi));
        if (class_ == EClass::Counter)
            w.SetFactor(static_cast<std::uint32_t>(factor));
        else
            w.SetMode(static_cast<std::uint16_t>(Mode.Value()));
    }
    w.SetName(Name);
    if (class_ != EClass::Calculated)
        w.SetSignal(static_cast<std::uint16_t>(Signal.Value()));
    // A calculated channel keeps its stored unit unless mode 1 showed the unit field.
    if (class_ != EClass::Calculated || shown(kUnit))
        w.SetMUnit(Unit); // the field keeps the first 8 characters (not bytes of the UTF-8 text)
    setup_.WriteBlock(EVro8Block::Sensor);
    // Clearing record_ closes the form before the list is refreshed.
    record_ = -1;
    Refresh();
    return std::nullopt;
}

// Closes the form without writing the block.
void TVro8SensorEditor::SettingsCancel() { record_ = -1; }

} // namespace vro
