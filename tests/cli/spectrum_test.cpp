// vro spectrum against scipy.signal.welch on the same samples (Debian's
// python3 with scipy; skipped without it), the CSV form, and the exit
// status of refusals and bad options.
#include "cli_support.h"

#include "core/construct/loadrecordingfile.h"
#include "core/values/dvxdatetime.h"
#include "core/values/vro8utils.h"
#include "support/runcommand.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>

using namespace vro;
using vro::test::CliTempFolder;
using vro::test::RunVro;

namespace {

// Requires the exact output "ok\n" from importing scipy.signal with Debian's python3.
bool HaveScipy() { return vro::test::RunCommand("/usr/bin/python3 -c 'import scipy.signal; print(\"ok\")'") == "ok\n"; }

// A recording whose channel 0 holds two tones and noise (10 Hz samples).
std::string MakeFile(const std::string& dir, TRecording& r)
{
    const std::string file = dir + "/tones.vxrf";
    // Generates the file, then overwrites channel 0 in process and saves it again.
    EXPECT_EQ(RunVro({"generate", file, "--channels", "2", "--samples", "20000"}).Status, 0);
    LoadRecordingFile(file, r);
    auto& ch = r.Channel(0);
    ch.Decimals = 3;
    ch.MeasureUnit = "bar";
    // A fixed seed gives the same noise on every run, so expected values are reproducible.
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 0.2);
    for (int j = 0; j < r.RecordCount; ++j) {
        // Samples are 0.1 s apart, which is the 10 Hz rate passed to scipy.
        const double t = j * 0.1;
        // Offset 5, tones of amplitude 2 at 1.25 Hz and 0.5 at 3.1 Hz, noise with standard
        // deviation 0.2, and a ramp of 1e-4 per sample, 2 over 20000 samples.
        const double x = 5 + 2 * std::sin(2 * std::numbers::pi * 1.25 * t) +
                         0.5 * std::sin(2 * std::numbers::pi * 3.1 * t + 1) + noise(rng) + 1e-4 * j;
        // With Decimals = 3 the value is stored as thousandths: 5.123 becomes 5123.
        ch.Values[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(std::lround(x * 1000));
    }
    r.FileName = file;
    r.NameConfirmed = true;
    r.SaveToFile();
    return file;
}

// scipy's Welch on samples first..last in the given scale, as a JSON list.
std::vector<double> Scipy(const std::string& dir, const TRecording& r, std::int64_t first, std::int64_t last,
                          const std::string& window, int segment, int step, const std::string& detrend,
                          const std::string& scale, bool db)
{
    // Writes samples first..last inclusive as 4-byte integers, last − first + 1 of them, for numpy
    // to read as '<i4'.
    const std::string raw = dir + "/raw.i4";
    FILE* f = std::fopen(raw.c_str(), "wb");
    std::fwrite(r.Channel(0).Values.data() + first, 4, static_cast<std::size_t>(last - first + 1), f);
    std::fclose(f);
    // Translates vro's window names into scipy's, rect becoming boxcar.
    const std::map<std::string, std::string> windows{
        {"rect", "boxcar"}, {"hann", "hann"}, {"hamming", "hamming"}, {"blackman", "blackman"}, {"flattop", "flattop"}};
    // mean detrending is scipy's 'constant'; none is Python False.
    const std::map<std::string, std::string> detrends{{"none", "False"}, {"mean", "'constant'"}, {"linear", "'linear'"}};
    // The script divides by 1000 to undo the three decimals; noverlap is segment − step; psd uses
    // density scaling and the others spectrum scaling, square-rooted for amplitudes.
    const std::string script =
        "import json, numpy as np, scipy.signal as s\n"
        "x = np.fromfile('" + raw + "', dtype='<i4') / 1000.0\n"
        "f, p = s.welch(x, fs=10.0, window='" + windows.at(window) + "', nperseg=" + std::to_string(segment) +
        ", noverlap=" + std::to_string(segment - step) + ", detrend=" + detrends.at(detrend) +
        ", scaling='" + (scale == "psd" ? "density" : "spectrum") + "', average='mean')\n"
        "v = p if '" + scale + "' == 'psd' else np.sqrt(p)\n"
        "if '" + scale + "' == 'peak': v[1:-1] *= np.sqrt(2)\n" +
        (db ? std::string("v = np.maximum(-300, (10 if '") + scale + "' == 'psd' else 20) * np.log10(v))\n" : "") +
        "print(json.dumps(list(v)))\n";
    const std::string py = dir + "/welch.py";
    f = std::fopen(py.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string out = vro::test::RunCommand("/usr/bin/python3 " + py);
    // Parses once without exceptions; unparsable output gives an empty vector, which fails the
    // size check below.
    return nlohmann::json::parse(out, nullptr, false).is_discarded() ? std::vector<double>{}
                                                                       : nlohmann::json::parse(out).get<std::vector<double>>();
}

} // namespace

TEST(VroSpectrum, JsonEqualsScipyWelch)
{
    if (!HaveScipy())
        GTEST_SKIP() << "/usr/bin/python3 has no scipy (python3-scipy)";
    const std::string dir = CliTempFolder();
    TRecording r;
    const std::string file = MakeFile(dir, r);
    // Makes IndexToText write the --from/--to times in ISO form.
    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    struct TCase {
        std::string Window, Segment, Detrend, Scale;
        int Overlap;
        bool Db, Range;
    };
    // Together the cases use each window, detrend and scale at least once, with and without a
    // range and dB.
    const TCase cases[] = {
        {"hann", "auto", "mean", "peak", 50, false, false},
        {"flattop", "1024", "linear", "rms", 75, false, true},
        {"blackman", "256", "none", "psd", 0, false, false},
        {"hamming", "2048", "mean", "psd", 33, true, true},
        {"rect", "4096", "linear", "peak", 10, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Window + " " + c.Segment + " " + c.Detrend + " " + c.Scale);
        std::vector<std::string> words{"spectrum", file,  "--channel", "0",        "--window", c.Window,
                                       "--segment", c.Segment, "--overlap", std::to_string(c.Overlap),
                                       "--detrend", c.Detrend, "--scale", c.Scale, "--json"};
        std::int64_t first = 0, last = r.RecordCount - 1;
        if (c.Range) {
            // From sample 3001 to 17000 given in the reversed order.
            first = 3001;
            last = 17000;
            // --from is later than --to; the program must still report First 3001 and Last 17000.
            for (const std::string& w :
                 std::vector<std::string>{"--from", r.Time->IndexToText(17000), "--to", r.Time->IndexToText(3001)})
                words.push_back(w);
        }
        if (c.Db)
            words.push_back("--db");
        const auto run = RunVro(words);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const auto j = nlohmann::json::parse(run.Out);
        EXPECT_EQ(j["First"], first);
        EXPECT_EQ(j["Last"], last);
        EXPECT_EQ(j["Samples"], last - first + 1);
        EXPECT_EQ(j["SampleRate"], 10.0);
        EXPECT_EQ(j["Window"], c.Window);
        EXPECT_EQ(j["Detrend"], c.Detrend);
        EXPECT_EQ(j["Scale"], c.Scale);
        EXPECT_EQ(j["Decibel"], c.Db);
        EXPECT_EQ(j["Unit"], "bar");
        EXPECT_EQ(j["ValueUnit"], c.Db ? "dB" : c.Scale == "psd" ? "bar²/Hz" : "bar");
        const int segment = j["Segment"];
        // For 20000 samples "auto" picks 16384.
        EXPECT_EQ(segment, c.Segment == "auto" ? 16384 : std::stoi(c.Segment));
        // Integer arithmetic: 2048 at 33 % overlap gives 2048 − 675 = 1373; 1024 at 75 % gives
        // 256.
        const int step = segment - segment * c.Overlap / 100;
        // For the flattop case: 14000 samples, (14000 − 1024) / 256 + 1 = 51 segments.
        EXPECT_EQ(j["SegmentsUsed"], (last - first + 1 - segment) / step + 1);
        EXPECT_EQ(j["SegmentsSkipped"], 0);
        EXPECT_DOUBLE_EQ(j["Resolution"].get<double>(), 10.0 / segment);
        const auto expect = Scipy(dir, r, first, last, c.Window, segment, step, c.Detrend, c.Scale, c.Db);
        const auto values = j["Values"].get<std::vector<double>>();
        const auto freqs = j["Frequencies"].get<std::vector<double>>();
        // A one-sided spectrum of a segment has segment/2 + 1 bins, 8193 for 16384.
        ASSERT_EQ(values.size(), static_cast<std::size_t>(segment / 2 + 1));
        ASSERT_EQ(expect.size(), values.size());
        double largest = 0;
        // In dB the largest value is compared signed; in linear scales by magnitude, as the
        // tolerance base.
        for (double v : expect)
            largest = std::max(largest, c.Db ? v : std::fabs(v));
        for (std::size_t k = 0; k < values.size(); ++k) {
            EXPECT_DOUBLE_EQ(freqs[k], k * 10.0 / segment);
            // In dB only bins that hold digits above the rounding of the sums.
            if (!c.Db || expect[k] > largest - 120) {
                EXPECT_NEAR(values[k], expect[k], c.Db ? 1e-6 : 1e-9 * largest) << k;
            }
        }
        // The largest peak is the 1.25 Hz tone.
        ASSERT_FALSE(j["Peaks"].empty());
        // The first peak must lie within one frequency bin of 1.25 Hz.
        EXPECT_NEAR(j["Peaks"][0]["Frequency"].get<double>(), 1.25, 10.0 / segment);
        EXPECT_LE(j["Peaks"].size(), 5u);
    }
}

TEST(VroSpectrum, CsvRefusalsAndUsage)
{
    const std::string dir = CliTempFolder();
    TRecording r;
    const std::string file = MakeFile(dir, r);
    auto run = RunVro({"spectrum", file, "--channel", "0", "--segment", "64", "--csv"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // A 64-sample segment gives 33 bins, so 34 lines with the heading; bin 1 is 10/64 = 0.15625
    // Hz.
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "Frequency [Hz],Value [bar]");
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 34);
    EXPECT_NE(run.Out.find("\n0.15625,"), std::string::npos) << run.Out; // C locale whatever the user's
    run = RunVro({"spectrum", file, "--channel", "1", "--scale", "psd", "--db", "--csv"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "Frequency [Hz],Value [dB]");
    run = RunVro({"spectrum", file, "--channel", "0", "--peaks", "2"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("1.25 Hz"), std::string::npos) << run.Out;

    // Fewer than 64 samples in the range, or a gap in every segment: refused, exit 1.
    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    // Indexes 100 to 162 are only 63 samples, one short of the minimum.
    run = RunVro({"spectrum", file, "--channel", "0", "--from", r.Time->IndexToText(100), "--to",
                  r.Time->IndexToText(162)});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("At least 64 samples"), std::string::npos) << run.Err;
    // A gap every 200 samples leaves some 64-sample segments without one.
    for (int j = 0; j < r.RecordCount; j += 200)
        r.Channel(0).Values[static_cast<std::size_t>(j)] = NoValue;
    r.SaveToFile();
    run = RunVro({"spectrum", file, "--channel", "0", "--segment", "64", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    int skipped = 0;
    // Mirrors 50 % overlap, step 32: a segment is skipped when it starts on a gap or crosses a
    // multiple of 200; (20000 − 64) / 32 + 1 = 624 segments in all.
    for (int start = 0; start + 64 <= r.RecordCount; start += 32)
        skipped += start % 200 == 0 || start / 200 != (start + 63) / 200;
    EXPECT_EQ(nlohmann::json::parse(run.Out)["SegmentsSkipped"], skipped);
    EXPECT_EQ(nlohmann::json::parse(run.Out)["SegmentsUsed"], 624 - skipped);
    // With a gap every 100 samples every 128-sample segment holds one, so nothing is left and the
    // run exits 1.
    for (int j = 0; j < r.RecordCount; j += 100)
        r.Channel(0).Values[static_cast<std::size_t>(j)] = NoValue;
    r.SaveToFile();
    EXPECT_EQ(RunVro({"spectrum", file, "--channel", "0", "--segment", "128"}).Status, 1);

    // Each malformed or out-of-range option must be a usage error, status 2; channel 2 does not
    // exist in a two-channel file.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"spectrum", file},
             {"spectrum", file, "--channel", "2"},
             {"spectrum", file, "--channel", "0", "--window", "kaiser"},
             {"spectrum", file, "--channel", "0", "--segment", "100"},
             {"spectrum", file, "--channel", "0", "--segment", "2097152"},
             {"spectrum", file, "--channel", "0", "--overlap", "80"},
             {"spectrum", file, "--channel", "0", "--detrend", "cubic"},
             {"spectrum", file, "--channel", "0", "--scale", "db"},
             {"spectrum", file, "--channel", "0", "--json", "--csv"},
             {"spectrum", file, "--channel", "0", "--from", "yesterday"}})
        EXPECT_EQ(RunVro(bad).Status, 2) << bad.back();
    // A missing file is a runtime error, status 1, not a usage error.
    EXPECT_EQ(RunVro({"spectrum", dir + "/none.vxrf", "--channel", "0"}).Status, 1);
}
