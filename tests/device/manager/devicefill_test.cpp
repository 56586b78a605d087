// Recordings read out of the simulated recorder, built with FillFromDevice
// and compared sample by sample with what the simulator holds, for every
// layout version, and under injected link faults.
#include <gtest/gtest.h>

#include <climits>

#include "core/construct/construct.h"
#include "core/text/texts.h"
#include "core/values/vro8utils.h"
#include "device/manager/vro8manager.h"
#include "device/vro8device.h"
#include "sim/recorder.h"
#include "support/recorderrig.h"

using namespace vro;

namespace {

using TRig = test::TRecorderRig;

// What the simulator holds, decoded on its own: per record the stamp, the
// state and per channel value, min and max.
void ExpectSameSamples(const TRecording& r, const sim::TSimRecording& s)
{
    // The counts are asserted first, since the loops below index the recording by the simulator's
    // counts.
    ASSERT_EQ(r.RecordCount, static_cast<std::int32_t>(s.RecordCount));
    ASSERT_EQ(r.ChannelCount, static_cast<std::int32_t>(s.Channels.size()));
    std::size_t p = 0;
    // Words is one flat stream read in order, and at() throws if the recording is shorter than the
    // layout implies.
    auto word = [&] { return s.Words.at(p++); };
    // A wide value takes two words, low word first: lo 0x0001 and hi 0x0002 give 131073. A narrow
    // value is a signed 16-bit word, and -32768 stands for NoValue.
    auto value = [&](bool wide) -> std::int32_t {
        if (wide) {
            const std::uint32_t lo = word();
            return static_cast<std::int32_t>(lo | (static_cast<std::uint32_t>(word()) << 16));
        }
        const auto v = static_cast<std::int16_t>(word());
        return v == -32768 ? NoValue : v;
    };
    // The per-record order is: time stamp (two words), state (one word), then for each channel its
    // value, followed by min and max when present.
    for (std::int32_t k = 0; k < r.RecordCount; ++k) {
        const auto ks = static_cast<std::size_t>(k);
        if (s.TimeStamps()) {
            const std::uint32_t lo = word();
            const std::uint32_t hi = word();
            ASSERT_EQ(r.Time->TimeStamps[ks], static_cast<std::int32_t>(lo | (hi << 16))) << "record " << k;
        }
        if (s.States()) {
            ASSERT_EQ(r.State->States[ks], word()) << "record " << k;
        }
        for (std::size_t c = 0; c < s.Channels.size(); ++c) {
            const bool wide = s.Channels[c].DataType == 4;
            const auto& ch = r.Channel(static_cast<int>(c));
            ASSERT_EQ(ch.Values[ks], value(wide)) << "record " << k << " channel " << c;
            if (s.MinMax()) {
                ASSERT_EQ(ch.MinValues[ks], value(wide));
                ASSERT_EQ(ch.MaxValues[ks], value(wide));
            }
        }
    }
}

} // namespace

// Runs the comparison once for each rig parameter listed in the instantiation below, 1 to 5.
class FillFromDeviceEveryLayout : public ::testing::TestWithParam<int> {};

TEST_P(FillFromDeviceEveryLayout, MatchesTheSimulatorSampleBySample)
{
    TRig rig(GetParam());
    ASSERT_TRUE(Vro8Connect(*rig.device).Connected);
    rig.device->Directory.RefreshRecordings();
    const auto recs = rig.recorder->Recordings();
    ASSERT_EQ(rig.device->Directory.Count(), static_cast<int>(recs.size()));
    for (int i = 0; i < rig.device->Directory.Count(); ++i) {
        const auto& s = recs[static_cast<std::size_t>(i)];
        SCOPED_TRACE(s.Name);
        // Every recording is downloaded by its directory index and must reach kLoaded. On failure
        // the connector's last error is printed.
        ASSERT_EQ(rig.Download(i, 120000), TVro8Recording::kLoaded) << rig.connector->LastError();
        TRecording r;
        FillFromDevice(r, DeviceRecordingData(rig.device->Recording), false, "", {});
        EXPECT_EQ(r.RecordingSource, 0);
        EXPECT_EQ(r.DeviceRecordingNumber, static_cast<std::int32_t>(s.Number));
        EXPECT_EQ(r.RecordingType, s.Type & 0x0F);
        EXPECT_DOUBLE_EQ(r.StartTime, StampToDateTime(s.StartTime));
        EXPECT_EQ(r.HasTimeStamps, s.TimeStamps());
        EXPECT_EQ(r.HasStates, s.States());
        EXPECT_EQ(r.HasMinMaxValues, s.MinMax());
        EXPECT_FALSE(r.NameConfirmed);
        const auto& h = rig.device->Recording.Header();
        for (int c = 0; c < r.ChannelCount; ++c) {
            const auto& ch = r.Channel(c);
            const auto& hc = h.Channels[static_cast<std::size_t>(c)];
            // Expected device name: text 215 plus Input when Input is at most 11, otherwise empty,
            // with "-" and the sub-channel appended when that is not 0. For example, Input 2 with
            // sub-channel 1 gives text(217) + "-1".
            std::string name = hc.Input <= 11 ? text(215 + hc.Input) : "";
            if (hc.SubChannel != 0)
                name += "-" + std::to_string(hc.SubChannel);
            EXPECT_EQ(ch.DeviceName, name);
            EXPECT_EQ(ch.CustomName, hc.Name);
            EXPECT_EQ(ch.MeasureUnit, hc.Unit);
            EXPECT_EQ(ch.Decimals, hc.Decimals);
            EXPECT_EQ(ch.DeviceLoRange, hc.LoRange);
            EXPECT_EQ(ch.FullHiRange, hc.HiRange);
            // Colour indices cycle through ten values by channel position.
            EXPECT_EQ(ch.ColorIndex, c % 10);
        }
        ExpectSameSamples(r, s);
    }
}

INSTANTIATE_TEST_SUITE_P(ComVersions, FillFromDeviceEveryLayout, ::testing::Values(1, 2, 3, 4, 5));

TEST(FillFromDevice, UnderLinkFaultsTheRecordingIsExact)
{
    TRig rig(3);
    ASSERT_TRUE(Vro8Connect(*rig.device).Connected);
    sim::TSimRecording rec;
    rec.Name = "Faulty line";
    rec.Number = 11;
    rec.Type = 0x20 | 0x40 | 0x80;
    rec.Channels.assign(3, sim::TSimChannel{});
    // The third channel uses data type 4, so it is read as two-word wide values.
    rec.Channels[2].DataType = 4;
    rec.RecordCount = 2000;
    rig.recorder->AddRecording(rec);
    rig.device->Directory.RefreshRecordings();
    // The added recording is taken to be the last directory entry, matching Recordings().back()
    // used below.
    const int index = rig.device->Directory.Count() - 1;
    // The load starts first and the random faults are switched on while it runs. Faults are
    // cleared only after the asynchronous load has ended, so every exchange of the load happens
    // under them.
    rig.device->Recording.StartLoad(index);
    rig.simulator->SetRandomFaults(0.05, {sim::ESimFault::LoseAnswer, sim::ESimFault::FlipBit, sim::ESimFault::Garbage},
                                   7);
    ASSERT_TRUE(rig.connector->WaitAsyncEnded(120000));
    rig.simulator->ClearFaults();
    ASSERT_EQ(rig.device->Recording.LoadState(), TVro8Recording::kLoaded) << rig.connector->LastError();
    TRecording r;
    FillFromDevice(r, DeviceRecordingData(rig.device->Recording), false, "x.vxrf", {});
    ExpectSameSamples(r, rig.recorder->Recordings().back());
    // Despite lost answers, flipped bits and garbage, the samples must match exactly, and
    // CheckTimeStamps must report 0.
    EXPECT_EQ(CheckTimeStamps(r), 0);
}
