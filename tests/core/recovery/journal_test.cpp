// The online run's journal: a restore equals what the run's end builds from
// the same samples, whatever the chunking, after rotation, and after a cut or
// damaged last chunk (then exactly the complete chunks count).
#include "core/recording/recording.h"
#include "core/recovery/recoveryjournal.h"
#include "core/util/atomicfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vro {
namespace {

namespace fs = std::filesystem;

// A run of `channels` channels with a ring of L; sample g of channel c has a
// value no other sample has.
struct TRun {
    // The fixed part of the run: the journal is opened with it, and Expected starts from a copy of
    // it.
    TOnlineRecordingData header;
    // Set only for type 2. Only then do samples carry min/max values, time stamps and states, and
    // Expected writes its rings without wrapping.
    bool events = false;

    TRun(int type, int channels, std::int32_t L)
    {
        header.RecordingType = static_cast<std::uint8_t>(type);
        header.SampleRate = 9;
        header.BufferLength = L;
        header.LeftYAxis = 3;
        header.XAxisIndex = -1;
        for (int c = 0; c < channels; ++c) {
            TDeviceChannelInfo i;
            i.Input = c;
            i.Name = "Sensor " + std::to_string(c);
            i.Unit = c ? "bar" : "°C";
            i.Decimals = c % 3;
            i.LoRange = -1000;
            i.HiRange = 1000;
            header.Channels.push_back(i);
            header.DisplayRanges.emplace_back(-100 - c, 100 + c);
        }
        events = type == 2;
    }
    // Gives each value a unique number as long as g*7 stays below the channel step of 100000.
    // Example: c=1, g=2 gives 14+100000-3000=97014.
    static std::int32_t Value(int c, std::int64_t g) { return static_cast<std::int32_t>(g * 7 + c * 100000 - 3000); }
    // The run's state after `end` samples. The first 10 count as pre-trigger and the rest as
    // post-trigger, so the two always add up to end. The trigger state and trigger time are set
    // only once more than 10 samples exist. StopTime grows by end/86400.
    TJournalRunState State(std::int64_t end) const
    {
        TJournalRunState s;
        s.StartTime = 46000.25;
        s.StopTime = 46000.25 + static_cast<double>(end) / 86400.0;
        s.PreTriggerCount = static_cast<std::int32_t>(std::min<std::int64_t>(end, 10));
        s.PostTriggerCount = static_cast<std::int32_t>(std::max<std::int64_t>(0, end - 10));
        s.TriggerState = end > 10 ? 2 : 0;
        s.TriggerTime = end > 10 ? 46000.5 : 0;
        return s;
    }
    // One chunk for samples [from, to). Values are channel-major: all of channel 0, then all of
    // channel 1, and so on. State describes the run after `to`, so an empty chunk still carries a
    // state.
    TJournalSamples Samples(std::int64_t from, std::int64_t to) const
    {
        TJournalSamples s;
        s.First = from;
        s.Count = static_cast<std::int32_t>(to - from);
        s.State = State(to);
        const auto n = static_cast<std::size_t>(s.Count);
        for (std::size_t c = 0; c < header.Channels.size(); ++c)
            for (std::int64_t g = from; g < to; ++g) {
                s.Values.push_back(Value(static_cast<int>(c), g));
                if (events) {
                    s.MinValues.push_back(Value(static_cast<int>(c), g) - 5);
                    s.MaxValues.push_back(Value(static_cast<int>(c), g) + 5);
                }
            }
        if (events)
            for (std::size_t k = 0; k < n; ++k) {
                // Time stamps rise by 10 per sample from 1000; states cycle 1, 2, 3 by sample
                // number.
                s.TimeStamps.push_back(static_cast<std::uint32_t>(1000 + 10 * (from + static_cast<std::int64_t>(k))));
                s.States.push_back(static_cast<std::uint16_t>(1 + (from + static_cast<std::int64_t>(k)) % 3));
            }
        return s;
    }
    // What the end of the run builds after `end` samples: the rings as the
    // stream fills them, then FillFromOnline with the hand-over count.
    std::string Expected(std::int64_t end, const std::string& comment) const
    {
        TOnlineRecordingData d = header;
        const std::int32_t L = d.BufferLength;
        const TJournalRunState st = State(end);
        d.StartTime = st.StartTime;
        d.StopTime = st.StopTime;
        d.PreTriggerCount = st.PreTriggerCount;
        d.TriggerState = st.TriggerState;
        d.TriggerTime = st.TriggerTime;
        d.Values.assign(d.Channels.size(), std::vector<std::int32_t>(static_cast<std::size_t>(L)));
        d.MinValues = d.MaxValues = d.Values;
        d.TimeStamps.assign(static_cast<std::size_t>(L), 0);
        d.States.assign(static_cast<std::size_t>(L), 0);
        const TJournalSamples all = Samples(0, end);
        for (std::int64_t g = 0; g < end; ++g) {
            // Event runs store sample g at position g, so their end must not exceed L. Other types
            // wrap: with L=40, sample 96 goes to 16 and overwrites samples 56 and 16.
            const auto p = static_cast<std::size_t>(events ? g : g % L);
            for (std::size_t c = 0; c < d.Channels.size(); ++c) {
                // The index into the channel-major Values of Samples(0, end): channel c starts at
                // c*end.
                const auto at = c * static_cast<std::size_t>(end) + static_cast<std::size_t>(g);
                d.Values[c][p] = all.Values[at];
                if (events) {
                    d.MinValues[c][p] = all.MinValues[at];
                    d.MaxValues[c][p] = all.MaxValues[at];
                }
            }
            if (events) {
                d.TimeStamps[p] = all.TimeStamps[static_cast<std::size_t>(g)];
                d.States[p] = all.States[static_cast<std::size_t>(g)];
            }
        }
        // The next write position, with the same wrap rule as the positions above.
        d.WriteIndex = static_cast<std::int32_t>(events ? end : end % L);
        // The hand-over count is at most the ring length. Type 1 is also capped by pre+post
        // trigger counts, which here add up to end, so the ring length is what limits it.
        std::int64_t count = std::min<std::int64_t>(end, L);
        if (header.RecordingType == 1)
            count = std::min<std::int64_t>(count, std::int64_t{st.PreTriggerCount} + st.PostTriggerCount);
        TRecording r;
        FillFromOnline(r, d, static_cast<std::int32_t>(count));
        r.Comment = comment;
        // Expected repairs the time stamps when the check reports a problem, and only then saves.
        if (CheckTimeStamps(r) != 0)
            RepairTimeStamps(r);
        // The comparison is made on saved bytes, so a difference in any saved field shows up.
        return r.SaveToString();
    }
};

class JournalTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        // The folder is named by process id and test name, so concurrent runs and different tests
        // never share files; leftovers are removed first.
        dir = fs::temp_directory_path() / ("vro-journal-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Restores from the path alone, apart from any journal object that is still open.
    static std::string Restored(const fs::path& p) { return TRecoveryJournal::Restore(p)->SaveToString(); }
};

TEST_F(JournalTest, RestoreEqualsTheEndOfTheRunForEveryType)
{
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        const TRun run(type, 3, 40);
        const fs::path p = dir / ("run" + std::to_string(type) + ".vxoj");
        TRecoveryJournal j(p, run.header, "Pump 4");
        // Chunks of uneven sizes, one of them empty (the run's state only).
        std::int64_t at = 0;
        // Event runs stop at 37 because their ring of 40 does not wrap. The others reach 97, more
        // than twice the ring, so wrapping is covered.
        const std::int64_t end = type == 2 ? 37 : 97;
        // The steps are clipped at end. For type 2 the running totals are 1, 1, 14, 19, then 43
        // clipped to 37, so every later chunk is empty.
        for (std::int64_t step : {1, 0, 13, 5, 24, 2, 31, 40, 39}) {
            const std::int64_t to = std::min(end, at + step);
            j.Append(run.Samples(at, to));
            at = to;
            // The restore must match after each chunk, including the empty ones.
            EXPECT_EQ(Restored(p), run.Expected(at, "Pump 4"));
        }
        ASSERT_EQ(at, end);
        EXPECT_EQ(j.End(), end);
    }
}

TEST_F(JournalTest, RotationKeepsTheFileBoundedAndTheRestoreExact)
{
    const TRun run(0, 2, 25);
    const fs::path p = dir / "long.vxoj";
    TRecoveryJournal j(p, run.header, {});
    std::uintmax_t largest = 0;
    std::int64_t at = 0;
    // 60 chunks of 7 give 420 samples, many times the ring of 25, so the file has to rotate many
    // times.
    for (int i = 0; i < 60; ++i) {
        j.Append(run.Samples(at, at + 7));
        at += 7;
        largest = std::max(largest, fs::file_size(p));
        EXPECT_EQ(Restored(p), run.Expected(at, {}));
    }
    // Header plus at most twice the ring of samples in a few chunks.
    const std::uintmax_t oneRing = 25u * 2u * 4u;
    // The 2000 bytes beyond two rings leave room for the header and the chunk framing.
    EXPECT_LT(largest, 2 * oneRing + 2000);
    // Only the owner may read and write the journal file.
    EXPECT_EQ((fs::status(p).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(JournalTest, CutOrDamagedLastChunkRestoresTheCompleteChunks)
{
    const TRun run(0, 2, 50);
    const fs::path p = dir / "cut.vxoj";
    {
        TRecoveryJournal j(p, run.header, "c");
        j.Append(run.Samples(0, 10));
        j.Append(run.Samples(10, 17));
    }
    const std::string two = ReadWholeFile(p);
    {
        TRecoveryJournal j(p, run.header, "c");
        j.Append(run.Samples(0, 10));
        j.Append(run.Samples(10, 17));
        j.Append(run.Samples(17, 30));
    }
    const std::string three = ReadWholeFile(p);
    // Reopening writes the file from the start again, so the same appends reproduce the two-chunk
    // bytes as a prefix.
    ASSERT_EQ(three.compare(0, two.size(), two), 0);
    const std::string expected = run.Expected(17, "c");
    // Every cut inside the third chunk, up to one byte short of its end, must restore the 17
    // samples of the complete chunks.
    for (std::size_t n = two.size(); n < three.size(); ++n) {
        WriteFileAtomically(p, three.substr(0, n));
        ASSERT_EQ(Restored(p), expected) << "cut at " << n;
    }
    WriteFileAtomically(p, three);
    EXPECT_EQ(Restored(p), run.Expected(30, "c"));
    // One bit of a value, or of the checksum itself, makes the chunk unsound.
    for (std::size_t at : {two.size() + 70, three.size() - 1}) {
        std::string bad = three;
        // Flips bit 2 of one byte; two.size()+70 lies inside the third chunk, and the last byte
        // belongs to its checksum.
        bad[at] = static_cast<char>(bad[at] ^ 0x04);
        WriteFileAtomically(p, bad);
        EXPECT_EQ(Restored(p), expected);
    }
    // A length beyond the file, and a header without its sum: no samples, no header.
    WriteFileAtomically(p, two.substr(0, two.size() - 1) + three.substr(two.size()));
    // The second chunk's framing now claims bytes it does not have, so Read keeps only the first
    // chunk's 10 samples.
    EXPECT_EQ(TRecoveryJournal::Read(p).Samples.Count, 10);
    WriteFileAtomically(p, three.substr(0, 20));
    // Twenty bytes cannot hold a whole header with its sum, so Read throws instead of returning an
    // empty run.
    EXPECT_THROW(TRecoveryJournal::Read(p), std::runtime_error);
}

} // namespace
} // namespace vro
