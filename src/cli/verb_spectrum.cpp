// vro spectrum: the averaged amplitude spectrum (or power density) of one
// channel of a recording file, as the spectrum window computes it: a short
// summary with the peaks, every bin as CSV, or one JSON document.
#include "cli/verb.h"

#include "core/analysis/spectrum.h"
#include "core/construct/loadrecordingfile.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"
#include "core/xml/xmlutils.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <iostream>

namespace vro::cli {

namespace {

using TJson = nlohmann::ordered_json;
using namespace vro::analysis;

// Reads an option whose value is a word: an absent option gives def, and a word the parser rejects
// raises EUsage naming the accepted words, so a mistyped word stops the verb instead of quietly
// using the default.
template <typename T>
T WordOption(TArgs& args, const std::string& name, T def, std::optional<T> (*parse)(std::string_view),
             const char* words)
{
    const auto w = args.Option(name);
    if (!w)
        return def;
    const auto v = parse(*w);
    if (!v)
        throw EUsage("option " + name + ": \"" + *w + "\" is not one of " + words);
    return *v;
}

} // namespace

// Every option is read before CheckAllUsed(1), and the file is loaded only after that, so a usage
// error costs no load. The output takes exactly one form: CSV with --csv, JSON with --json, and
// the short summary when neither flag is given.
int VerbSpectrum(TArgs& args)
{
    const bool json = args.Flag("--json");
    const bool csv = args.Flag("--csv");
    if (json && csv)
        throw EUsage("--json and --csv exclude each other");
    const auto from = args.Option("--from");
    const auto to = args.Option("--to");
    TSpectrumOptions o;
    // The default of -1 stands for "not given". The required check waits until the positional FILE
    // has been read, and the real upper bound waits until the recording's channel count is known.
    const long long channel = args.IntOption("--channel", -1, 0, 31);
    o.Window = WordOption(args, "--window", o.Window, &WindowFromWord, "rect, hann, hamming, blackman, flattop");
    o.Detrend = WordOption(args, "--detrend", o.Detrend, &DetrendFromWord, "none, mean, linear");
    o.Scale = WordOption(args, "--scale", o.Scale, &ScaleFromWord, "peak, rms, psd");
    // An absent --segment or the word "auto" leaves the segment TSpectrumOptions chose. A number
    // must fill the whole word, since from_chars stops at the first non-digit and "1024x" leaves p
    // short of the end. Zero and any length ValidSpectrumSegment refuses give EUsage.
    if (const auto seg = args.Option("--segment"); seg && *seg != "auto") {
        int l = 0;
        const auto [p, ec] = std::from_chars(seg->data(), seg->data() + seg->size(), l);
        if (ec != std::errc() || p != seg->data() + seg->size() || l == 0 || !ValidSpectrumSegment(l))
            throw EUsage("option --segment: \"" + *seg + "\" is not auto or a power of two from 64 to 1048576");
        o.Segment = l;
    }
    o.Overlap = static_cast<int>(args.IntOption("--overlap", o.Overlap, 0, kSpectrumMaxOverlap));
    o.Decibel = args.Flag("--db");
    o.PeakCount = static_cast<int>(args.IntOption("--peaks", o.PeakCount, 0, 1000));
    args.CheckAllUsed(1);
    const std::string file = args.Positional(0, "FILE");
    if (channel < 0)
        throw EUsage("--channel K is needed");
    // Times and numbers in the ISO forms whatever the user's locale, as vro info.
    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    TRecording r;
    LoadRecordingFile(file, r);
    // Range 0..31 only bounds the option's syntax. A recording with 4 channels refuses --channel 5
    // here, with the message listing 0..3.
    if (channel >= r.ChannelCount)
        throw EUsage("option --channel: " + std::to_string(channel) + " is not a channel of this recording (0.." +
                     std::to_string(r.ChannelCount - 1) + ")");
    // The --from/--to times are turned into inclusive sample positions by the same code vro stats
    // uses. That code also raises the error for an empty recording or a window with no sample.
    const auto [first, last] = SampleRangeOption(r, file, from, to);
    const int k = static_cast<int>(channel);
    TSpectrum s;
    // A refusal from the analysis is rethrown with the file name in front, so the message says
    // which file could not be analysed.
    try {
        s = ComputeSpectrum(r, k, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), o);
    } catch (const ESpectrumRefused& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    const auto& ch = r.Channel(k);
    // CSV has a header, with the value unit in brackets when there is one, then one line per bin:
    // the bin's frequency and its value. Everything is built into one string and written at once.
    if (csv) {
        std::string out = "Frequency [Hz],Value";
        if (!s.ValueUnit.empty())
            out += " [" + s.ValueUnit + "]";
        out += "\n";
        for (std::size_t b = 0; b < s.Values.size(); ++b)
            out += FloatToXml(s.Frequency(b), -1) + "," + FloatToXml(s.Values[b], -1) + "\n";
        std::cout << out;
        return 0;
    }
    // The plain form shows the channel, the sample count and the rate, then the summary text, then
    // one tab-separated line per peak.
    if (!json) {
        std::cout << ch.GetName() << (ch.MeasureUnit.empty() ? "" : " [" + ch.MeasureUnit + "]") << ", "
                  << s.Samples << " samples at " << FloatToXml(s.SampleRate, -1) << " Hz\n"
                  << SpectrumSummaryText(s) << "\n";
        for (const TSpectrumPeak& p : s.Peaks)
            std::cout << FloatToXml(p.Frequency, -1) << " Hz\t" << FloatToXml(p.Value, -1)
                      << (s.ValueUnit.empty() ? "" : " " + s.ValueUnit) << "\n";
        return 0;
    }
    // ordered_json keeps insertion order, so the keys print in the order written here. Window,
    // Detrend and Scale echo the options actually used, as words. Frequencies is built from
    // s.Frequency(b), so it lines up index for index with Values.
    TJson j;
    j["Channel"] = k;
    j["Name"] = ch.GetName();
    j["Unit"] = ch.MeasureUnit;
    j["First"] = s.First;
    j["Last"] = s.Last;
    j["Samples"] = s.Samples;
    j["SampleRate"] = s.SampleRate;
    j["Window"] = WindowWord(o.Window);
    j["Segment"] = s.Segment;
    j["Overlap"] = o.Overlap;
    j["Detrend"] = DetrendWord(o.Detrend);
    j["Scale"] = ScaleWord(o.Scale);
    j["Decibel"] = o.Decibel;
    j["ValueUnit"] = s.ValueUnit;
    j["SegmentsUsed"] = s.SegmentsUsed;
    j["SegmentsSkipped"] = s.SegmentsSkipped;
    j["Resolution"] = s.Resolution;
    TJson peaks = TJson::array();
    for (const TSpectrumPeak& p : s.Peaks)
        peaks.push_back({{"Frequency", p.Frequency}, {"Value", p.Value}});
    j["Peaks"] = std::move(peaks);
    TJson freqs = TJson::array();
    for (std::size_t b = 0; b < s.Values.size(); ++b)
        freqs.push_back(s.Frequency(b));
    j["Frequencies"] = std::move(freqs);
    j["Values"] = s.Values;
    std::cout << j.dump(2) << "\n";
    return 0;
}

} // namespace vro::cli
