// vro calc and vro filter: derived channels, as the formula and filter
// dialogs make them, added to a recording that is saved under a new name.
#include "cli/verb.h"
#include "core/construct/loadrecordingfile.h"

#include "core/calc/calcchannel.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"

#include <iostream>

namespace vro::cli {

namespace {

// Loads IN and prints its load warnings to standard error. The recording is then refused if it has
// no free channel slot, because the derived channel needs one, or if DerivedChannelRefusal returns
// a nonzero text number. `calculated` is true for calc and false for filter.
void Load(TRecording& r, const std::string& in, bool calculated)
{
    LoadRecordingFile(in, r);
    for (const auto& w : r.LoadWarnings)
        std::cerr << w << "\n";
    if (r.ChannelCount >= TRecording::MaxChannels)
        throw std::runtime_error(text(136)); // 136: No further channels can be added.
    if (const int refusal = DerivedChannelRefusal(r, calculated))
        throw std::runtime_error(text(refusal));
}

void Save(TRecording& r, const std::string& out)
{
    r.FileName = out;
    r.NameConfirmed = true;
    r.SaveToFile();
}

int RunCalc(TArgs& args)
{
    const auto formula = args.Option("--formula");
    const auto name = args.Option("--name");
    const auto unit = args.Option("--unit").value_or("");
    // The default of -1 lies inside the allowed range (-1..8) and means "not given".
    const auto decimals = args.IntOption("--decimals", -1, -1, 8);
    args.CheckAllUsed(2);
    if (!formula)
        throw EUsage("missing --formula");
    TRecording r;
    Load(r, args.Positional(0, "IN.vxrf"), true);
    TCalcChannel calc(r);
    // A --decimals of -1 is passed as 0 decimals with the fourth argument true. For example,
    // --decimals 3 passes 3 with false.
    const TCalcResult res = calc.Calculate(*formula, decimals < 0 ? 0 : static_cast<int>(decimals), decimals < 0, unit);
    // A nonzero TextNumber is a failed formula. Cancel is called instead of Accept, and
    // res.Message becomes the error.
    if (res.TextNumber != 0) {
        calc.Cancel();
        throw std::runtime_error(res.Message);
    }
    // The custom name is set on the new channel before Accept, so it goes into the saved file.
    if (name)
        r.Channel(calc.ChannelIndex()).CustomName = *name;
    calc.Accept();
    Save(r, args.Positional(1, "OUT.vxrf"));
    // The name is read after saving, so it shows the CustomName if one was given.
    std::cout << r.Channel(calc.ChannelIndex()).GetName() << ": " << res.Message << "\n";
    return 0;
}

int RunFilter(TArgs& args)
{
    // -1 lies outside both ranges (0..MaxChannels-1 and 1..1048576), so it only marks an option
    // that was not given.
    const auto channel = args.IntOption("--channel", -1, 0, TRecording::MaxChannels - 1);
    const auto width = args.IntOption("--width", -1, 1, 1048576);
    args.CheckAllUsed(2);
    if (channel < 0 || width < 0)
        throw EUsage("--channel and --width are needed");
    TRecording r;
    Load(r, args.Positional(0, "IN"), false);
    // Only the loaded recording knows its real channel count. For example, with 4 channels,
    // --channel 4 gets a usage fault naming 0..3.
    if (channel >= r.ChannelCount)
        throw EUsage("--channel " + std::to_string(channel) + ": the recording has " + std::to_string(r.ChannelCount) +
                     " channels (0.." + std::to_string(r.ChannelCount - 1) + ")");
    TFilterChannel filter(r);
    filter.Apply(static_cast<int>(channel), static_cast<std::int32_t>(width));
    filter.Accept();
    Save(r, args.Positional(1, "OUT.vxrf"));
    std::cout << r.Channel(filter.ChannelIndex()).GetName() << "\n";
    return 0;
}

} // namespace

int VerbCalc(TArgs& args) { return RunCalc(args); }
int VerbFilter(TArgs& args) { return RunFilter(args); }

} // namespace vro::cli
