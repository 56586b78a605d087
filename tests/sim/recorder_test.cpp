// The simulated recorder's answers, asked directly (without frames): sizes
// and positions per layout, the memory's lists and handles, the remote
// state machine, the online stream and the switchable faults.
#include "sim/recorder.h"
#include "sim/recorderfiles.h"
#include "support/waituntil.h"
#include "support/testpaths.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include <thread>

using namespace vro::sim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// U16 and U32 encode little-endian: U16(0x1234) gives {0x34, 0x12}.
Bytes U16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes U32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
// The helpers use b.at, so an answer that is too short throws out_of_range instead of reading past
// the end.
std::uint16_t Get16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    // The top byte is cast to uint32 before the shift by 24. Otherwise a byte of 0x80 or more
    // would shift into the sign bit of int.
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// The frame goes straight to HandleFrame without framing. A silent answer is recorded as a
// failure, and its data is returned anyway.
Bytes Ask(TSimRecorder& r, char a, std::uint8_t n, const Bytes& d = {})
{
    auto ans = r.HandleFrame(a, n, d);
    EXPECT_FALSE(ans.Silent) << a << int(n);
    return ans.Data;
}

// A whole multi-packet area as the PC reads it: offsets until a 0-byte piece.
Bytes ReadArea(TSimRecorder& r, std::uint8_t n, std::size_t* pieces = nullptr)
{
    Bytes all;
    std::size_t count = 0;
    for (;;) {
        Bytes piece = Ask(r, 'R', n, U32(static_cast<std::uint32_t>(all.size())));
        EXPECT_LE(piece.size(), 240u);
        ++count;
        if (piece.empty())
            break;
        all.insert(all.end(), piece.begin(), piece.end());
    }
    if (pieces)
        *pieces = count;
    return all;
}

} // namespace

TEST(SimRecorder, LayoutSizesPerComVersion)
{
    // The tables are indexed by layout number, with index 0 unused. For example layout 5 expects a
    // 2476-byte header, 300 sensor bytes and a 68-byte trigger block.
    const std::size_t channel[] = {0, 48, 52, 56, 56, 56};
    const std::size_t header[] = {0, 1224, 2408, 2540, 2540, 2476};
    const std::size_t sensors[] = {0, 720, 720, 720, 720, 300};
    const std::size_t trigger[] = {0, 132, 132, 132, 132, 68};
    for (int v = 1; v <= 5; ++v) {
        SCOPED_TRACE("layout " + std::to_string(v));
        TSimProfile p;
        p.ComVersion = v;
        TSimRecorder r(p);
        // The R 40 ident is 80 bytes, with the layout number little-endian at offset 26 and the
        // text at the start.
        Bytes id = Ask(r, 'R', 40);
        ASSERT_EQ(id.size(), 80u);
        EXPECT_EQ(Get16(id, 26), v);
        EXPECT_EQ(std::string(id.begin(), id.begin() + 13), "VRO8K-M V2.10");
        Bytes head = Ask(r, 'R', 10);
        ASSERT_EQ(head.size(), 4u);
        // R 10 gives the channel count in its first two bytes. Each R 11 index below it answers
        // channel[v] bytes, the index equal to the count answers empty, and R 12 holds two bytes
        // per channel.
        const int count = Get16(head, 0);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Ask(r, 'R', 11, U16(static_cast<std::uint16_t>(i))).size(), channel[v]);
        EXPECT_TRUE(Ask(r, 'R', 11, U16(static_cast<std::uint16_t>(count))).empty());
        EXPECT_EQ(Ask(r, 'R', 12).size(), static_cast<std::size_t>(count) * 2);
        const auto recs = r.Recordings();
        ASSERT_GE(recs.size(), 4u);
        // R 20 selects a recording by handle and answers status 0, so the following R 21 read
        // returns that recording's header.
        EXPECT_EQ(Ask(r, 'R', 20, U16(recs[0].Handle)), U16(0));
        EXPECT_EQ(ReadArea(r, 21).size(), header[v]);
        EXPECT_EQ(ReadArea(r, 100).size(), sensors[v]);
        EXPECT_EQ(Ask(r, 'R', 101).size(), trigger[v]);
        EXPECT_EQ(Ask(r, 'R', 102).size(), 48u);
        // The R 50 answer is empty on layout 1, three bytes on layout 5 and four otherwise. R 107
        // is answered only on layout 4 and stays silent elsewhere.
        EXPECT_EQ(Ask(r, 'R', 50).size(), v == 1 ? 0u : v == 5 ? 3u : 4u);
        EXPECT_EQ(r.HandleFrame('R', 107, U32(0)).Silent, v != 4);
        EXPECT_EQ(Ask(r, 'R', 112).size(), 14u);
        // Layout 1 stores setups by name only, the others with a number.
        EXPECT_EQ(Ask(r, 'R', 25, Bytes(v == 1 ? 32 : 36, 'x')), U16(0));
        // The length not used by the layout gives status 2.
        EXPECT_EQ(Ask(r, 'R', 25, Bytes(v == 1 ? 36 : 32, 'x')), U16(2));
    }
}

TEST(SimRecorder, RecordingsHeadersAndSamplesAgree)
{
    TSimRecorder r;
    for (const auto& rec : r.Recordings()) {
        SCOPED_TRACE(rec.Name);
        ASSERT_EQ(Ask(r, 'R', 20, U16(rec.Handle)), U16(0));
        Bytes h = ReadArea(r, 21);
        ASSERT_EQ(h.size(), 2540u);
        // The header offsets used are 44 for the total words, 48 for the record count, 68 for the
        // channel count and 76 for the words per record. The total must equal count times words
        // per record.
        EXPECT_EQ(Get32(h, 48), rec.RecordCount);
        EXPECT_EQ(Get32(h, 76), static_cast<std::uint32_t>(rec.WordsPerRecord()));
        EXPECT_EQ(Get32(h, 44), rec.RecordCount * static_cast<std::uint32_t>(rec.WordsPerRecord()));
        EXPECT_EQ(Get32(h, 68), rec.Channels.size());
        ASSERT_EQ(Ask(r, 'R', 22, U16(rec.Handle)), U16(0));
        std::size_t pieces = 0;
        Bytes s = ReadArea(r, 23, &pieces);
        ASSERT_EQ(s.size(), rec.Words.size() * 2);
        // Data pieces of 240 plus the empty one: 1000 sample bytes give (1000 + 239) / 240 = 5
        // data pieces, so 6 pieces in all.
        EXPECT_EQ(pieces, (s.size() + 239) / 240 + 1);
        // Only every 97th word is compared, which still reaches pieces throughout the area.
        for (std::size_t i = 0; i < rec.Words.size(); i += 97)
            ASSERT_EQ(Get16(s, 2 * i), rec.Words[i]);
        if (rec.TimeStamps()) { // the first record starts with its time stamp
            EXPECT_EQ(Get32(s, 0), rec.StartTime);
        }
    }
    // An unknown handle gives status 3, and an argument of one byte instead of two gives status 2.
    EXPECT_EQ(Ask(r, 'R', 20, U16(0x7FFF)), U16(3));
    EXPECT_EQ(Ask(r, 'R', 20, Bytes{1}), U16(2));
}

TEST(SimRecorder, DirectoryListsAndHandles)
{
    TSimRecorder r;
    const std::size_t recordings = r.Recordings().size();
    // R 30 gives the recording count and R 31 the setup count. The following R 32 read lists
    // whichever of the two was asked last, in 44-byte entries with the handle at 0 and the name
    // from byte 4.
    Bytes n = Ask(r, 'R', 30);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(Get16(n, 0), recordings);
    Bytes list = ReadArea(r, 32);
    ASSERT_EQ(list.size(), recordings * 44);
    const std::uint16_t firstRecording = Get16(list, 0);

    EXPECT_EQ(Get16(Ask(r, 'R', 31), 0), r.SetupCount());
    Bytes setups = ReadArea(r, 32);
    ASSERT_EQ(setups.size(), r.SetupCount() * 44);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&setups[4])), "Default setup");
    const std::uint16_t firstSetup = Get16(setups, 0);
    EXPECT_NE(firstSetup, firstRecording);

    // R 33 deletes in whichever list holds the handle.
    EXPECT_EQ(Ask(r, 'R', 33, U16(firstSetup)), U16(0));
    EXPECT_EQ(Ask(r, 'R', 33, U16(firstRecording)), U16(0));
    // Deleting the same handle twice gives status 3 the second time, and the list is one shorter.
    EXPECT_EQ(Ask(r, 'R', 33, U16(firstRecording)), U16(3));
    EXPECT_EQ(r.Recordings().size(), recordings - 1);
    // R 24 loads a setup's blocks into the live ones.
    Bytes rec48 = Ask(r, 'R', 102);
    rec48[0] = 99;
    EXPECT_EQ(Ask(r, 'S', 102, rec48), Bytes{0});
    EXPECT_EQ(Ask(r, 'R', 25, Bytes(36, 'A')), U16(0));
    rec48[0] = 5;
    EXPECT_EQ(Ask(r, 'S', 102, rec48), Bytes{0});
    Ask(r, 'R', 31);
    Bytes s2 = ReadArea(r, 32);
    // The new setup is taken as the last 44-byte entry of the re-read setup list.
    const std::uint16_t stored = Get16(s2, s2.size() - 44);
    EXPECT_EQ(Ask(r, 'R', 24, U16(stored)), U16(0));
    EXPECT_EQ(Ask(r, 'R', 102)[0], 99);
    // A 47-byte block 102 is refused with status 1.
    EXPECT_EQ(Ask(r, 'S', 102, Bytes(47, 0)), Bytes{1});
}

TEST(SimRecorder, RemoteRunStatesAndTheRecordingJustMade)
{
    TSimProfile p;
    p.RemoteDuration = std::chrono::milliseconds(5000);
    p.StoringTime = std::chrono::milliseconds(30);
    p.RemoteRecords = 17;
    TSimRecorder r(p);
    // ENQ answers 0x3F before a start, 0x06 while measuring and 0x15 while storing.
    EXPECT_EQ(r.HandleEnq(), std::optional<std::uint8_t>(0x3F));
    // S 106 with 0 starts a run and answers one byte. A second start while running gets an empty
    // answer.
    EXPECT_EQ(Ask(r, 'S', 106, U16(0)).size(), 1u);
    EXPECT_EQ(r.HandleEnq(), std::optional<std::uint8_t>(0x06));
    EXPECT_TRUE(Ask(r, 'S', 106, U16(1)).empty()); // refused while running
    const std::size_t before = r.Recordings().size();
    // R 210 without data stops the run and moves it to Storing. With four data bytes it is a ping
    // that answers 0 and carries a delay until storing ends.
    EXPECT_EQ(Ask(r, 'R', 210).size(), 1u); // stop
    EXPECT_EQ(r.RemoteState(), ESimRemoteState::Storing);
    EXPECT_EQ(r.HandleEnq(), std::optional<std::uint8_t>(0x15));
    auto ping = r.HandleFrame('R', 210, Bytes(4, 0));
    EXPECT_EQ(ping.Data, Bytes{0});
    EXPECT_GT(ping.Delay.count(), 0); // the ping waits while the recorder stores
    // Stored once the announced delay has passed.
    EXPECT_TRUE(vro::test::WaitUntil([&] { return r.RemoteState() == ESimRemoteState::Finished; }));
    EXPECT_EQ(r.HandleFrame('R', 210, Bytes(4, 0)).Delay.count(), 0);
    ASSERT_EQ(r.Recordings().size(), before + 1);
    // Readable without R 20 / R 22.
    Bytes h = ReadArea(r, 21);
    // The new recording's header carries RemoteRecords as its record count.
    EXPECT_EQ(Get32(h, 48), 17u);
    EXPECT_EQ(ReadArea(r, 23).size(), r.Recordings().back().Words.size() * 2);
}

// A run follows the setup blocks: a simple curve recorded continuously
// measures until R 210 (no run time ends it); a curve with trigger carries
// the trigger block and puts the trigger position's share of the records
// before the trigger.
TEST(SimRecorder, RemoteRunsFollowTheRecordingAndTriggerBlocks)
{
    TSimProfile p;
    // With StoringTime also 0, a timed run passes through storing at once.
    p.RemoteDuration = std::chrono::milliseconds(0); // a timed run ends at once
    p.StoringTime = std::chrono::milliseconds(0);
    TSimRecorder r(p);
    Bytes rec = Ask(r, 'R', 102);
    ASSERT_EQ(rec.size(), 48u);
    rec[4] = 0;  // simple curve
    rec[10] = 1; // record continuously
    ASSERT_EQ(Ask(r, 'S', 102, rec), Bytes{0});
    ASSERT_EQ(Ask(r, 'S', 106, U16(0)).size(), 1u);
    EXPECT_EQ(r.RemoteState(), ESimRemoteState::Measuring);
    EXPECT_EQ(r.HandleEnq(), std::optional<std::uint8_t>(0x06));
    EXPECT_EQ(Ask(r, 'R', 210, Bytes(4, 0)), Bytes{0}); // a ping does not stop it
    EXPECT_EQ(r.RemoteState(), ESimRemoteState::Measuring);
    // A block written while it runs (a refused second start writes one) does
    // not rename the run: it keeps what it was started with.
    Bytes renamed = rec;
    renamed[14] = 'Z';
    ASSERT_EQ(Ask(r, 'S', 102, renamed), Bytes{0});
    // The S 102 write above is taken, yet the refused start leaves the run under the name byte it
    // started with, rec[14].
    EXPECT_TRUE(Ask(r, 'S', 106, U16(0)).empty());
    EXPECT_EQ(Ask(r, 'R', 210).size(), 1u);
    EXPECT_NE(r.RemoteState(), ESimRemoteState::Measuring);
    EXPECT_EQ(r.Recordings().back().Type, 0u);
    EXPECT_EQ(r.Recordings().back().Name[0], static_cast<char>(rec[14]));

    // Curve with trigger, 30 / 70 %: event 2 (source 3, window) is the first
    // active one; combination "1 and 2".
    Bytes trig = Ask(r, 'R', 101);
    ASSERT_EQ(trig.size(), 132u);
    trig[8] = 0;                                              // event 1 off
    trig[32 + 8] = 1;                                         // event 2 on
    trig[32 + 10] = 3;                                        // window
    std::copy_n(U16(250).begin(), 2, trig.begin() + 32 + 22); // LoLimet
    std::copy_n(U16(750).begin(), 2, trig.begin() + 32 + 24); // HiLimit
    std::copy_n(U32(1).begin(), 4, trig.begin() + 128);
    ASSERT_EQ(Ask(r, 'S', 101, trig), Bytes{0});
    rec[4] = 1;  // curve with trigger
    rec[6] = 9;  // 100 ms
    rec[8] = 1;  // 2 s: 20 records
    rec[12] = 3; // 30 / 70 %
    ASSERT_EQ(Ask(r, 'S', 102, rec), Bytes{0});
    // The waits matter: the earlier run must be Finished before the next S 106 starts a new one,
    // and the made recording exists only once Measuring has ended.
    ASSERT_TRUE(vro::test::WaitUntil([&] { return r.RemoteState() == ESimRemoteState::Finished; }));
    ASSERT_EQ(Ask(r, 'S', 106, U16(0)).size(), 1u);
    ASSERT_TRUE(vro::test::WaitUntil([&] { return r.RemoteState() != ESimRemoteState::Measuring; }));
    const TSimRecording made = r.Recordings().back(); // Recordings() is a copy
    EXPECT_EQ(made.Type, 1u);
    EXPECT_EQ(made.RecordCount, 20u);
    // The pre-trigger count is 30 % of 20 records: 6. At 100 ms each, 6 records take 600 ms, so
    // the trigger time stays within the start second.
    EXPECT_EQ(made.PreTriggerCount, 6);
    EXPECT_EQ(made.TriggerState, 2) << "event 2 fired";
    EXPECT_EQ(made.TriggerTime, made.StartTime); // 6 records of 100 ms: within the first second
    EXPECT_EQ(made.Combination, 1);
    EXPECT_EQ(made.Triggers[1].Source, 3);
    EXPECT_EQ(made.Triggers[1].LoLimet, 250);
    EXPECT_EQ(made.Triggers[1].HiLimit, 750);
    EXPECT_EQ(made.Triggers[0].ActiveState, 0);
    // The header the PC reads carries the events.
    const Bytes h = ReadArea(r, 21);
    // The 32 bytes of event 2 must appear unchanged somewhere in the header read with R 21.
    EXPECT_NE(std::search(h.begin(), h.end(), trig.begin() + 32, trig.begin() + 64), h.end());
}

TEST(SimRecorder, OnlineStreamRecordsUntilEsc)
{
    TSimProfile p;
    p.Online.Interval = std::chrono::microseconds(1000);
    p.Online.JunkEvery = 4;
    p.Online.BadChecksumEvery = 5;
    TSimRecorder r(p);
    // Each record is 0x88 0x88, then 2 * cc data bytes and two trailing bytes, with the check byte
    // at offset 3 + 2 * cc. With six channels that is 16 bytes, and 20 * 16 + 5 * 2 = 330 in all.
    const std::size_t cc = r.Channels().size();
    EXPECT_EQ(Ask(r, 'S', 104, Bytes{0, 0, 5, 0, 0, 0}), Bytes{0});
    EXPECT_TRUE(r.Streaming());
    const auto t0 = std::chrono::steady_clock::now();
    Bytes s = r.PullStream(t0 + std::chrono::milliseconds(20));
    // 20 records of 2 + 2cc + 2 bytes, five of them behind 88 01.
    EXPECT_EQ(s.size(), 20 * (4 + 2 * cc) + 5 * 2);
    EXPECT_EQ(r.StreamedRecords().size(), 16u); // four carried a wrong check byte
    std::size_t pos = 0;
    int good = 0;
    for (int k = 0; k < 20; ++k) {
        // JunkEvery 4 puts 88 01 before records k = 3, 7, 11, 15 and 19. BadChecksumEvery 5 spoils
        // k = 4, 9, 14 and 19, which leaves 16 stored records.
        if (k % 4 == 3) {
            EXPECT_EQ(s[pos], 0x88);
            EXPECT_EQ(s[pos + 1], 0x01);
            pos += 2;
        }
        ASSERT_EQ(s[pos], 0x88);
        ASSERT_EQ(s[pos + 1], 0x88);
        // The check byte is the sum modulo 256 of the data bytes only, not of the 0x88 0x88 start.
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < 2 * cc; ++i)
            sum = static_cast<std::uint8_t>(sum + s[pos + 2 + i]);
        const bool ok = s[pos + 3 + 2 * cc] == sum;
        EXPECT_EQ(ok, k % 5 != 4) << k;
        if (ok) {
            // Good records must match StreamedRecords in order by their first channel value.
            // Records with a wrong check byte are not stored.
            EXPECT_EQ(static_cast<std::int16_t>(Get16(s, pos + 2)), r.StreamedRecords()[good++][0]);
        }
        pos += 4 + 2 * cc;
    }
    // HandleCancel ends the stream, and later pulls return nothing.
    r.HandleCancel();
    EXPECT_FALSE(r.Streaming());
    EXPECT_TRUE(r.PullStream(t0 + std::chrono::seconds(1)).empty());
    EXPECT_EQ(Ask(r, 'S', 104, Bytes{3, 0, 5, 0, 0, 0}), Bytes{1}); // no type 3 stream

    p.Online.JunkEvery = 0;
    r.SetOnline(p.Online);
    // Stream type 2 records are 4 + 6 * cc bytes. Junk is off here so that no 88 01 pair breaks
    // the whole-record length.
    EXPECT_EQ(Ask(r, 'S', 104, Bytes{2, 0, 5, 0, 1, 0}), Bytes{0});
    Bytes e = r.PullStream(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    EXPECT_EQ(e.size() % (4 + 6 * cc), 0u);
}

TEST(SimRecorder, FaultsReplaceAnswers)
{
    TSimRecorder r;
    const auto h = r.Recordings()[0].Handle;
    // A Status fault answers its value instead of the real status, and the delete does not happen.
    r.SetFault('R', 33, {ERecorderFault::Status, 7});
    EXPECT_EQ(Ask(r, 'R', 33, U16(h)), U16(7));
    EXPECT_EQ(r.Recordings()[0].Handle, h); // a refusal does nothing
    r.SetFault('R', 33, {ERecorderFault::Short, 1});
    EXPECT_EQ(Ask(r, 'R', 33, U16(h)).size(), 1u);
    // An empty fault clears the fault on R 33.
    r.SetFault('R', 33, {});
    r.SetFault('S', 13, {ERecorderFault::Status, 4});
    EXPECT_EQ(Ask(r, 'S', 13), Bytes{4});
    r.SetFault('R', 40, {ERecorderFault::Silence, 0, 2, 1}); // the 2nd and 3rd answer are lost
    EXPECT_FALSE(r.HandleFrame('R', 40, {}).Silent);
    EXPECT_TRUE(r.HandleFrame('R', 40, {}).Silent);
    EXPECT_TRUE(r.HandleFrame('R', 40, {}).Silent);
    EXPECT_FALSE(r.HandleFrame('R', 40, {}).Silent);
    // A short status answer still lets the delete happen; the rest uses another recording.
    EXPECT_EQ(r.Recordings()[0].Handle, h + 1);
    const auto h2 = r.Recordings()[0].Handle;
    // CutAt ends the area at 480 bytes. OverPiece answers 110 bytes once the piece size is 100,
    // which is 10 past that size.
    r.SetFault('R', 23, {ERecorderFault::CutAt, 480});
    EXPECT_EQ(Ask(r, 'R', 22, U16(h2)), U16(0));
    EXPECT_EQ(ReadArea(r, 23).size(), 480u);
    r.SetFault('R', 23, {ERecorderFault::OverPiece, 10});
    EXPECT_EQ(Ask(r, 'R', 23, U32(0)).size(), 240u);
    r.SetPieceSize(100);
    EXPECT_EQ(Ask(r, 'R', 23, U32(0)).size(), 110u);
    r.ClearFaults();
    // PatchHeader sets the header's record count at offset 48 to 0, and R 20 must be asked again
    // before R 21 shows it.
    r.PatchHeader(h2, 48, 0);
    Ask(r, 'R', 20, U16(h2));
    EXPECT_EQ(Get32(ReadArea(r, 21), 48), 0u);
    // The count includes the two silenced R 40 frames, so 4.
    EXPECT_EQ(r.RequestCount('R', 40), 4);
}

TEST(SimRecorder, CommandTableDecidesWhatIsAnsweredAndWhatARefusalAnswers)
{
    TSimRecorder r;
    const auto set = TSimRecorder::CommandSet();
    const auto listed = [&](char a, std::uint8_t n) {
        return std::any_of(set.begin(), set.end(), [&](const auto& c) { return c.Address == a && c.Number == n; });
    };
    EXPECT_TRUE(listed('R', 23));
    EXPECT_TRUE(listed('S', 104));
    EXPECT_FALSE(listed('S', 23)); // the download commands exist only to read
    EXPECT_FALSE(listed('R', 104));
    // Each address and number pair appears exactly once in the command set.
    for (const auto& c : set)
        EXPECT_EQ(std::count_if(set.begin(), set.end(),
                                [&](const auto& o) { return o.Address == c.Address && o.Number == c.Number; }),
                  1)
            << c.Address << int(c.Number);
    // A number the recorder does not know stays silent, also with a status fault on it.
    r.SetFault('S', 23, {ERecorderFault::Status, 7});
    // An unlisted command stays silent even with a status fault set on it.
    EXPECT_TRUE(r.HandleFrame('S', 23, Bytes(4, 0)).Silent);
    EXPECT_TRUE(r.HandleFrame('R', 99, {}).Silent);
    // A status fault replaces only status answers: R 21 still delivers its piece.
    r.SetFault('R', 21, {ERecorderFault::Status, 7});
    Ask(r, 'R', 20, U16(r.Recordings()[0].Handle));
    // The status fault on R 21 leaves its 240-byte header piece in place.
    EXPECT_EQ(Ask(r, 'R', 21, U32(0)).size(), 240u);
    // R 210 answers a status only to the ping (with data), not to the stop.
    r.SetFault('R', 210, {ERecorderFault::Status, 7});
    EXPECT_EQ(Ask(r, 'R', 210, Bytes(4, 0)), Bytes{7});
    EXPECT_EQ(Ask(r, 'R', 210), Bytes{0});
}

TEST(SimRecorder, FirmwareAreasByOffset)
{
    TSimProfile p;
    p.AlterArea1OnReadBack = true;
    TSimRecorder r(p);
    // S 110 data is a U32 offset followed by the bytes, so byte 7 of this packet lands at 0x100 +
    // 7 in area 0.
    Bytes packet = U32(0x100);
    for (int i = 0; i < 240; ++i)
        packet.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(Ask(r, 'S', 110, packet), Bytes{0});
    EXPECT_EQ(r.FirmwareArea(0)[0x100 + 7], 7);
    EXPECT_EQ(Ask(r, 'R', 111, U32(0x100))[7], 7);
    // Eleven bytes from 0x7A00 - 10 end one byte past 0x7A00 and are refused with status 2.
    Bytes past = U32(0x7A00 - 10);
    past.resize(4 + 11, 0);
    EXPECT_EQ(Ask(r, 'S', 110, past), Bytes{2});
    // S 113 and R 114 use the second area. With AlterArea1OnReadBack, bytes 20 to 23 read back
    // differently while their neighbours keep 0x11.
    Bytes first = U32(0);
    first.resize(4 + 32, 0x11);
    EXPECT_EQ(Ask(r, 'S', 113, first), Bytes{0});
    Bytes back = Ask(r, 'R', 114, U32(0));
    EXPECT_EQ(back[19], 0x11);
    EXPECT_NE(back[20], 0x11); // bytes 20..23 differ on read-back, as the recorder's do
    EXPECT_EQ(back[24], 0x11);
}

TEST(SimRecorder, RecordingFilesBecomeTheMemory)
{
    // The files are loaded as layout 1. Each recording's words must equal words per record times
    // record count, and every channel range must be ordered.
    const auto recs = LoadSimRecordings(std::filesystem::path(vro::test::TestDataDir()) / "recordings", 1);
    ASSERT_EQ(recs.size(), 2u);
    for (const auto& r : recs) {
        SCOPED_TRACE(r.Name);
        EXPECT_LE(r.Channels.size(), 10u);
        EXPECT_GE(r.RecordCount, 1u);
        EXPECT_EQ(r.Words.size(), static_cast<std::size_t>(r.WordsPerRecord()) * r.RecordCount);
        for (const auto& c : r.Channels) {
            EXPECT_LE(c.LoRange, c.HiRange);
            EXPECT_GE(c.LoRange, -32768); // layout 1 carries 16-bit ranges
            EXPECT_LE(c.HiRange, 32767);
        }
    }
    // A missing folder throws runtime_error.
    EXPECT_THROW(LoadSimRecordings("/nonexistent-folder", 3), std::runtime_error);
    EXPECT_THROW(LoadSimRecordings(std::filesystem::path(vro::test::TestDataDir()) / "no-such", 3), std::runtime_error);
}

TEST(SimRecorderFaults, NamedFaultListsReadAsWrittenAndBadItemsAreNamed)
{
    // Items are comma-separated address-and-number, mode and optional value. The empty item
    // between commas is skipped, so five items give four faults.
    const auto f = ParseRecorderFaults("R20:status:3,,S101:delay:2500,R40:silence,R23:cut:4800");
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].Address, 'R');
    EXPECT_EQ(f[0].Number, 20);
    EXPECT_EQ(f[0].Fault.Mode, ERecorderFault::Status);
    EXPECT_EQ(f[0].Fault.Value, 3);
    EXPECT_EQ(f[1].Address, 'S');
    EXPECT_EQ(f[1].Fault.Mode, ERecorderFault::Delay);
    EXPECT_EQ(f[1].Fault.Value, 2500);
    EXPECT_EQ(f[2].Fault.Mode, ERecorderFault::Silence);
    EXPECT_EQ(f[3].Fault.Mode, ERecorderFault::CutAt);
    EXPECT_TRUE(ParseRecorderFaults("").empty());
    // A status value may be negative.
    EXPECT_EQ(ParseRecorderFaults("R33:status:-1")[0].Fault.Value, -1);
    // Silence takes no value, status needs exactly one, cut must not be negative and the number
    // must fit 0 to 255.
    for (const char* bad : {"R20", "X20:status:1", "R:status:1", "R256:silence", "R20:loud:1", "R20:status",
                            "R40:silence:2", "R20:status:1:2", "R23:cut:-5", "R20:status:3x"}) {
        try {
            // The bad item follows another item, so the message must name the bad item itself, not
            // the first in the list.
            ParseRecorderFaults(std::string("R10:empty,") + bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}
