// vro stats: the JSON document against the statistics computed in process,
// the --from/--to positions, channel choice, nulls and refusals.
#include "cli_support.h"

#include "core/analysis/rangestats.h"
#include "core/construct/loadrecordingfile.h"
#include "core/values/dvxdatetime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vro;
using vro::test::CliTempFolder;
using vro::test::RunVro;

namespace {

// The key must be present; an empty optional must appear as JSON null and a value must match
// exactly.
void ExpectNumber(const nlohmann::json& j, std::optional<double> v, const char* key)
{
    ASSERT_TRUE(j.contains(key)) << key << " in " << j.dump();
    if (!v)
        EXPECT_TRUE(j.at(key).is_null()) << key;
    else
        EXPECT_EQ(j.at(key).get<double>(), *v) << key; // shortest round-trip numbers read back exactly
}

} // namespace

TEST(VroStats, JsonEqualsTheStatisticsOfTheRangeBetweenTwoTimes)
{
    const std::string dir = CliTempFolder();
    const std::string file = dir + "/s.vxrf";
    ASSERT_EQ(RunVro({"generate", file, "--channels", "3", "--samples", "5000", "--minmax"}).Status, 0);
    TRecording r;
    LoadRecordingFile(file, r);
    // One channel without any value in the range.
    for (int i = 0; i < r.RecordCount; ++i)
        r.Channel(2).Values[static_cast<std::size_t>(i)] = NoValue;
    r.FileName = file;
    r.NameConfirmed = true;
    r.SaveToFile();

    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    // From index 4100 to 100, reversed on purpose: the program reports First 100 and Last 4100.
    const std::string from = r.Time->IndexToText(4100), to = r.Time->IndexToText(100);
    auto run = RunVro({"stats", file, "--from", from, "--to", to, "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto j = nlohmann::json::parse(run.Out);
    EXPECT_EQ(j["First"], 100);
    EXPECT_EQ(j["Last"], 4100);
    // 4000 sample intervals of 0.1 s make 400 s.
    EXPECT_NEAR(j["Duration"].get<double>(), 4000 * 0.1, 1e-9); // generate writes 100 ms samples
    ASSERT_EQ(j["Channels"].size(), 3u);
    for (int c = 0; c < 3; ++c) {
        const auto& k = j["Channels"][static_cast<std::size_t>(c)];
        // The reference is computed in process over the same inclusive range 100..4100.
        const auto s = analysis::ComputeRangeStats(r, c, 100, 4100, false);
        EXPECT_EQ(k["Channel"], c);
        EXPECT_EQ(k["Name"], r.Channel(c).GetName());
        EXPECT_EQ(k["Count"], s.Count);
        EXPECT_EQ(k["Missing"], s.Missing);
        for (auto [key, v] : {std::pair{"Min", s.Min}, {"Max", s.Max}, {"PeakToPeak", s.PeakToPeak},
                              {"Mean", s.Mean}, {"Rms", s.Rms}, {"StdDev", s.StdDev}, {"Integral", s.Integral},
                              {"Slope", s.Slope}, {"EnvelopeMin", s.EnvelopeMin}, {"EnvelopeMax", s.EnvelopeMax}})
            ExpectNumber(k, v, key);
        EXPECT_EQ(k["IntegralUnit"], s.IntegralUnit);
        EXPECT_EQ(k["SlopeUnit"], s.SlopeUnit);
        // Positions are only checked when a minimum exists; otherwise both index and time must be
        // null.
        if (s.MinIndex) {
            EXPECT_EQ(k["MinIndex"], *s.MinIndex);
            EXPECT_EQ(k["MaxTime"], r.Time->IndexToText(*s.MaxIndex));
        } else {
            EXPECT_TRUE(k["MinIndex"].is_null() && k["MinTime"].is_null());
        }
    }
    EXPECT_EQ(j["Channels"][2]["Count"], 0);
    // 4100 − 100 + 1 = 4001 samples, all missing.
    EXPECT_EQ(j["Channels"][2]["Missing"], 4001);

    // Chosen channels only; the text form is the statistics window's copy.
    run = RunVro({"stats", file, "--channel", "1"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // With one channel chosen, the text form is three lines.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 3) << run.Out;
    EXPECT_NE(run.Out.find("Time of minimum [s]"), std::string::npos) << run.Out;

    // Channel 3 does not exist in a three-channel file, so it is a usage error like a bad time or
    // an unknown option; a missing file exits 1 with a message.
    EXPECT_EQ(RunVro({"stats", file, "--channel", "3"}).Status, 2);
    EXPECT_EQ(RunVro({"stats", file, "--from", "yesterday"}).Status, 2);
    EXPECT_EQ(RunVro({"stats", file, "--bogus"}).Status, 2);
    auto missing = RunVro({"stats", dir + "/none.vxrf"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_FALSE(missing.Err.empty());
}
