// The recorder command layer against the simulated recorder over the
// in-memory pair, for every layout version, every command and every error
// status; one run over a pseudo-terminal.
#include "support/recorderrig.h"
#include "device/vro8online.h"
#include "link/dvxv24connector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vro;
using namespace vro::test;
using vro::sim::ERecorderFault;

namespace {

// Widens every byte above 0x7F into a two-byte UTF-8 sequence, treating the input as Latin-1. For
// example, 0xB0 becomes 0xC0|(0xB0>>6) = 0xC2 followed by 0x80|(0xB0&0x3F) = 0xB0.
std::string Latin1(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The message of the EVro8Device a call raises ("" when it raises none).
template <typename F>
std::string DeviceError(F f)
{
    // Only device errors are caught; a link error or any other exception escapes and fails the
    // test.
    try {
        f();
    } catch (const EVro8Device& e) {
        return e.what();
    }
    return "";
}

} // namespace

// The parameter is the command layout version that the simulated recorder reports.
class EveryLayout : public ::testing::TestWithParam<int> {};

TEST_P(EveryLayout, IdentifyChannelsValuesDirectoryAndDownloads)
{
    const int v = GetParam();
    TRecorderRig rig(v);
    // The device must be connected and identified before its commands run; an unidentified device
    // raises a device error.
    rig.Connect();
    TVro8Device& d = *rig.device;
    EXPECT_EQ(d.ComVersion(), v);
    EXPECT_EQ(d.Ident().IdentText, "VRO8K-M V2.10");
    EXPECT_EQ(d.Ident().HardwareVariant, 1);

    d.Measurement.ReadChannels();
    const auto chans = rig.recorder->Channels();
    ASSERT_EQ(d.Measurement.ChannelCount(), static_cast<int>(chans.size()));
    for (int i = 0; i < d.Measurement.ChannelCount(); ++i) {
        const auto& c = d.Measurement.Channel(i);
        EXPECT_EQ(c.LoRange, chans[i].LoRange);
        EXPECT_EQ(c.HiRange, chans[i].HiRange);
        EXPECT_EQ(c.Decimals, chans[i].Decimals);
        EXPECT_EQ(c.Input, chans[i].Input);
        // Layout 1 carries no sub-channels, so the device reports 0 whatever the recorder holds.
        EXPECT_EQ(c.SubChannel, v == 1 ? 0 : chans[i].SubChannel);
        EXPECT_EQ(c.DataType, chans[i].DataType);
        EXPECT_EQ(c.Name, chans[i].Name);
        // The expected unit is the simulator's text widened by Latin1, so the device must hand
        // units on in that UTF-8 form.
        EXPECT_EQ(c.Unit, Latin1(chans[i].Unit));
    }
    EXPECT_EQ(d.Measurement.FindChannel(4, 0), 4);
    // FindChannel looks up an input and a sub-channel. On layout 1 every sub-channel is 0, so
    // sub-channel 1 is not found and -1 comes back.
    EXPECT_EQ(d.Measurement.FindChannel(4, 1), v == 1 ? -1 : 4);
    d.Measurement.ReadCurrentValues();
    for (int i = 0; i < d.Measurement.ChannelCount(); ++i) {
        ASSERT_TRUE(d.Measurement.Value(i).has_value());
        // Current values must lie within each channel's range, allowing one unit on either side.
        EXPECT_GE(*d.Measurement.Value(i), chans[i].LoRange - 1);
        EXPECT_LE(*d.Measurement.Value(i), chans[i].HiRange + 1);
    }
    EXPECT_TRUE(d.Measurement.ResetMinMax());

    d.Directory.RefreshRecordings();
    const auto recs = rig.recorder->Recordings();
    ASSERT_EQ(d.Directory.Count(), static_cast<int>(recs.size()));
    EXPECT_EQ(d.Directory.ListEntries()[0].substr(0, 14), "Pressure test ");
    for (int i = 0; i < d.Directory.Count(); ++i) {
        SCOPED_TRACE(recs[i].Name);
        EXPECT_EQ(d.Directory.Entry(i).Handle, recs[i].Handle);
        EXPECT_EQ(d.Directory.Entry(i).Number, recs[i].Number);
        // Download runs a full load, which must end in kLoaded before the header is read.
        ASSERT_EQ(rig.Download(i), TVro8Recording::kLoaded);
        const TVro8Header& h = d.Recording.Header();
        EXPECT_EQ(h.Name, recs[i].Name);
        EXPECT_EQ(h.StartTime, recs[i].StartTime);
        EXPECT_EQ(h.StopTime, recs[i].StopTime);
        EXPECT_EQ(h.Type, recs[i].Type);
        EXPECT_EQ(h.RecordCount, recs[i].RecordCount);
        EXPECT_EQ(h.Comment, recs[i].Comment);
        ASSERT_EQ(h.Channels.size(), recs[i].Channels.size());
        for (std::size_t c = 0; c < h.Channels.size(); ++c) {
            EXPECT_EQ(h.Channels[c].Name, recs[i].Channels[c].Name);
            EXPECT_EQ(h.Channels[c].DataType, recs[i].Channels[c].DataType);
            EXPECT_EQ(h.Channels[c].SubChannel, 0); // headers carry none
        }
        EXPECT_EQ(h.TriggerCombination, recs[i].Combination);
        EXPECT_EQ(h.PreTriggerCount, recs[i].PreTriggerCount);
        for (int t = 0; t < 4; ++t) {
            // Layout 5 headers carry two triggers and the others carry four; triggers that are not
            // carried must read back as 0.
            const bool present = t < (v == 5 ? 2 : 4);
            EXPECT_EQ(h.Triggers[t].Source, present ? recs[i].Triggers[t].Source : 0);
            EXPECT_EQ(h.Triggers[t].Value, present ? recs[i].Triggers[t].Value : 0);
        }
        // The downloaded samples must match the recorder's words exactly.
        EXPECT_EQ(d.Recording.Samples(), recs[i].Words);
        // Reading the first record back in the model's order.
        d.Recording.ResetReadPosition();
        if (h.HasTimeStamps()) {
            // For stamped recordings, the first long of the first record is its time stamp, which
            // equals the start time.
            EXPECT_EQ(static_cast<std::uint32_t>(d.Recording.ReadLong()), recs[i].StartTime);
        }
    }

    d.Directory.RefreshSetups();
    // After RefreshSetups the directory lists setups, not recordings, and the entry calls below
    // act on that list.
    EXPECT_TRUE(d.Directory.HoldsSetups());
    EXPECT_EQ(d.Directory.Count(), static_cast<int>(rig.recorder->SetupCount()));
    d.SetupBlocks.SaveToDirectory("Stored", 77);
    d.Directory.RefreshSetups();
    // Saving adds a third entry, so two setups were listed before.
    ASSERT_EQ(d.Directory.Count(), 3);
    EXPECT_EQ(d.Directory.Entry(2).Name, "Stored");
    // On layout 1 the entry gets the number 3 instead of the 77 that was passed.
    EXPECT_EQ(d.Directory.Entry(2).Number, v == 1 ? 3u : 77u);
    d.SetupBlocks.LoadFromDirectory(2);
    d.Directory.DeleteEntry(2);
    // Loading and then deleting the new entry brings the recorder back to two setups.
    EXPECT_EQ(rig.recorder->SetupCount(), 2u);

    for (auto b :
         {EVro8Block::Sensor, EVro8Block::Trigger, EVro8Block::Recording, EVro8Block::Display, EVro8Block::Base}) {
        auto bytes = d.SetupBlocks.ReadBlock(b);
        EXPECT_EQ(bytes, rig.recorder->Block(static_cast<std::uint8_t>(b)));
        // Flipping the lowest bit of the last byte makes the write visible, since the recorder
        // must then hold exactly the changed block.
        bytes.back() ^= 0x01;
        d.SetupBlocks.WriteBlock(b, bytes);
        EXPECT_EQ(bytes, rig.recorder->Block(static_cast<std::uint8_t>(b)));
    }
    if (v == 4) {
        auto can = d.SetupBlocks.ReadBlock(EVro8Block::Can);
        // Only layout 4 has the CAN block, which is 2180 bytes long; its last byte, index 2179, is
        // changed and then checked in the simulator's copy.
        ASSERT_EQ(can.size(), 2180u);
        can[2179] = 0x42;
        d.SetupBlocks.WriteBlock(EVro8Block::Can, can);
        EXPECT_EQ(rig.recorder->Block(107)[2179], 0x42);
    } else {
        // Other layouts refuse the CAN block with a device error.
        EXPECT_THROW(d.SetupBlocks.ReadBlock(EVro8Block::Can), EVro8Device);
    }
    // The number of smart-sensor flags depends on the layout: none on 1, three on 5, and four
    // otherwise.
    EXPECT_EQ(d.SetupBlocks.ReadSmartFlags().size(), v == 1 ? 0u : v == 5 ? 3u : 4u);
    EXPECT_EQ(d.SetupBlocks.SmartSensorText(1), "DVX-P B 600bar");
    EXPECT_EQ(d.SetupBlocks.SubChannelText(2, 3), "Sub C3 pressure");
    EXPECT_EQ(d.FlashAreas.ReadVersion(0), "VRO8K-S 1.07");
    EXPECT_EQ(d.FlashAreas.ReadVersion(1), "VRO8K-M 2.10");
}

// The whole test runs once for each layout from 1 to 5.
INSTANTIATE_TEST_SUITE_P(ComVersions, EveryLayout, ::testing::Values(1, 2, 3, 4, 5));

TEST(RecorderCommands, LayoutsOutsideOneToFiveAreRefusedAtConnect)
{
    TRecorderRig rig(3);
    // The device must reject layout numbers it does not know, 6 here and 0 below, and stay
    // unidentified.
    rig.recorder->SetComVersion(6);
    const TVro8ConnectResult r = Vro8Connect(*rig.device);
    EXPECT_FALSE(r.Connected);
    EXPECT_EQ(r.ComVersion, 6);
    EXPECT_NE(r.Error.find("layout version 6"), std::string::npos) << r.Error;
    EXPECT_FALSE(rig.device->Identified());
    EXPECT_THROW(rig.device->Measurement.ReadChannels(), EVro8Device);
    rig.recorder->SetComVersion(0);
    EXPECT_NE(Vro8Connect(*rig.device).Error.find("version 0"), std::string::npos);
    rig.recorder->SetComVersion(2);
    // The same device connects once the layout is valid again.
    EXPECT_TRUE(Vro8Connect(*rig.device).Connected);

    // A recorder that does not answer R 40 leaves the device unidentified.
    rig.recorder->SetFault('R', 40, {ERecorderFault::Silence});
    const TVro8ConnectResult silent = Vro8Connect(*rig.device);
    EXPECT_FALSE(silent.Connected);
    // The link's timeout text is passed on as the connect error.
    EXPECT_EQ(silent.Error, "Timeout Error. No byte received.");
}

TEST(RecorderCommands, StatusAnswersBecomeDeviceErrors)
{
    TRecorderRig rig(3);
    rig.Connect();
    TVro8Device& d = *rig.device;
    d.Directory.RefreshRecordings();
    auto& r = *rig.recorder;
    r.SetFault('R', 33, {ERecorderFault::Status, 7});
    // A status answer becomes the code right-aligned in five places, then a colon and the
    // operation name. For example, 7 gives four blanks before it, and -12 gives two.
    EXPECT_EQ(DeviceError([&] { d.Directory.DeleteEntry(0); }), "    7: DeleteFile");
    r.SetFault('R', 33, {ERecorderFault::Status, -12});
    EXPECT_EQ(DeviceError([&] { d.Directory.DeleteEntry(0); }), "  -12: DeleteFile");
    r.SetFault('R', 33, {ERecorderFault::Short, 1});
    // An answer that is too short, or empty, is a length error rather than a status.
    EXPECT_EQ(DeviceError([&] { d.Directory.DeleteEntry(0); }), "Unexpected Messagelen received");
    r.SetFault('R', 33, {ERecorderFault::Empty});
    EXPECT_EQ(DeviceError([&] { d.Directory.DeleteEntry(0); }), "Unexpected Messagelen received");
    r.ClearFaults();
    // The index is checked against the listed entries, and the message names both numbers.
    EXPECT_EQ(DeviceError([&] { d.Directory.DeleteEntry(99); }), "Entry 99 does not exist (5 entries)");

    r.SetFault('R', 20, {ERecorderFault::Status, 3});
    EXPECT_EQ(DeviceError([&] { d.Recording.StartLoad(1); }), "    3: LoadRecordingStruct");
    // A failed start leaves the recording in kFailed.
    EXPECT_EQ(d.Recording.LoadState(), TVro8Recording::kFailed);
    r.SetFault('R', 20, {ERecorderFault::Short, 2});
    EXPECT_EQ(DeviceError([&] { d.Recording.StartLoad(1); }), "Unexpected Messagelen received");
    r.ClearFaults();
    r.SetFault('R', 22, {ERecorderFault::Status, 4});
    EXPECT_EQ(DeviceError([&] { d.Recording.StartLoad(1); }), "    4: LoadRecordingData");
    // After the failure the byte timeout is back at 2000.
    EXPECT_EQ(rig.connector->GetByteTimeout(), 2000u);
    r.ClearFaults();

    r.SetFault('R', 25, {ERecorderFault::Status, 5});
    EXPECT_EQ(DeviceError([&] { d.SetupBlocks.SaveToDirectory("x", 1); }), "    5: Save Setup To Directory");
    d.Directory.RefreshSetups();
    r.SetFault('R', 24, {ERecorderFault::Status, 6});
    EXPECT_EQ(DeviceError([&] { d.SetupBlocks.LoadFromDirectory(0); }), "    6: Load Setup From Directory");
    d.Directory.RefreshRecordings();
    EXPECT_THROW(d.SetupBlocks.LoadFromDirectory(0), EVro8Device); // not the setup list

    r.SetFault('S', 13, {ERecorderFault::Status, 1});
    // ResetMinMax reports a refused status as false rather than throwing.
    EXPECT_FALSE(d.Measurement.ResetMinMax());
    r.SetFault('S', 101, {ERecorderFault::Status, 1});
    auto trig = d.SetupBlocks.ReadBlock(EVro8Block::Trigger);
    // A refused block write surfaces as a link error, EDvxV24Error, not as a device error.
    EXPECT_THROW(d.SetupBlocks.WriteBlock(EVro8Block::Trigger, trig), EDvxV24Error);
    // A block of the wrong size, 5 bytes here, is refused as a device error.
    EXPECT_THROW(d.SetupBlocks.WriteBlock(EVro8Block::Trigger, std::vector<std::uint8_t>(5)), EVro8Device);
    r.SetFault('S', 100, {ERecorderFault::Status, 2, 1, 1}); // the second packet is refused
    // The 720-byte Sensor block goes out in more than one packet, and a refusal of the second one
    // still fails the write.
    EXPECT_THROW(d.SetupBlocks.WriteBlock(EVro8Block::Sensor, std::vector<std::uint8_t>(720)), EDvxV24Error);
}

TEST(RecorderCommands, ChannelListAndCurrentValueFaults)
{
    TRecorderRig rig(2);
    rig.Connect();
    TVro8Device& d = *rig.device;
    auto& r = *rig.recorder;
    // 71 channels are one more than the device accepts, and the error kind names the cause.
    std::vector<sim::TSimChannel> many(71);
    r.SetChannels(many, false);
    try {
        d.Measurement.ReadChannels();
        ADD_FAILURE() << "71 channels accepted";
    } catch (const EVro8Device& e) {
        EXPECT_EQ(e.Kind(), EVro8Status::IllegalChannelCount);
    }
    many.resize(70);
    r.SetChannels(many, false);
    d.Measurement.ReadChannels();
    // 70 channels are accepted.
    EXPECT_EQ(d.Measurement.ChannelCount(), 70);

    // 32 channels with min/max do not fit into 192 bytes: the values beyond are absent.
    std::vector<sim::TSimChannel> thirtyTwo(32, sim::TSimChannel{-100, 100, 0, 1, 0, 0, "c", "u"});
    r.SetChannels(thirtyTwo, true);
    d.Measurement.ReadChannels();
    d.Measurement.ReadCurrentValues();
    EXPECT_EQ(d.Measurement.ChannelCount(), 32);
    EXPECT_TRUE(d.Measurement.Max(31).has_value());
    // Fewer channels answered than listed: the list is read again.
    r.SetChannels(std::vector<sim::TSimChannel>(20, thirtyTwo[0]), true);
    int before = r.RequestCount('R', 10);
    d.Measurement.ReadCurrentValues();
    EXPECT_EQ(r.RequestCount('R', 10), before + 1);
    EXPECT_EQ(d.Measurement.ChannelCount(), 20);
    // 40 channels with min/max: the answer covers 32, the rest have no value.
    thirtyTwo.resize(40, thirtyTwo[0]);
    r.SetChannels(thirtyTwo, true);
    d.Measurement.ReadChannels();
    before = r.RequestCount('R', 10);
    d.Measurement.ReadCurrentValues();
    EXPECT_EQ(r.RequestCount('R', 10), before + 1);
    EXPECT_EQ(d.Measurement.ChannelCount(), 40);
    EXPECT_TRUE(d.Measurement.Value(31).has_value());
    EXPECT_FALSE(d.Measurement.Value(32).has_value());

    r.SetChannels(std::vector<sim::TSimChannel>(16, thirtyTwo[0]), true);
    d.Measurement.ReadChannels();
    r.SetFault('R', 12, {ERecorderFault::Short, 6}); // 90 bytes for 16 triples
    d.Measurement.ReadCurrentValues();
    EXPECT_EQ(r.RequestCount('R', 10), before + 3);
    // Cutting 6 bytes from 16 six-byte triples leaves 90 bytes, which is 15 whole triples, so
    // channels 0 to 14 have values and channel 15 has none.
    EXPECT_TRUE(d.Measurement.Value(14).has_value());
    EXPECT_FALSE(d.Measurement.Value(15).has_value());
    r.ClearFaults();

    r.SetFault('R', 11, {ERecorderFault::Short, 1});
    EXPECT_EQ(DeviceError([&] { d.Measurement.ReadChannels(); }), "Unexpected Messagelen received");
    EXPECT_EQ(d.Measurement.ChannelCount(), 16); // the old list stays whole
    r.SetFault('R', 11, {ERecorderFault::Long, 1});
    // An answer longer than expected fails in the link layer.
    EXPECT_THROW(d.Measurement.ReadChannels(), EDvxV24Error);
}

TEST(RecorderCommands, ShortDirectoriesAndHeadersAreRefused)
{
    TRecorderRig rig(5);
    rig.Connect();
    TVro8Device& d = *rig.device;
    auto& r = *rig.recorder;
    // The directory answer is cut after 98 bytes, which is two 44-byte entries plus 10 bytes of a
    // third.
    r.SetFault('R', 32, {ERecorderFault::CutAt, 44 * 2 + 10});
    EXPECT_THROW(d.Directory.RefreshRecordings(), EVro8Device);
    EXPECT_EQ(d.Directory.Count(), 2); // only the complete entries
    r.ClearFaults();
    // A clean refresh restores the full list for the next steps.
    d.Directory.RefreshRecordings();

    r.SetFault('R', 21, {ERecorderFault::CutAt, 100});
    try {
        d.Recording.StartLoad(0);
        ADD_FAILURE();
    } catch (const EVro8Device& e) {
        EXPECT_STREQ(e.what(), "Illegal Header");
        // Finding gives the detail behind the short message: the header length received against
        // the length expected.
        EXPECT_EQ(e.Finding(), "header of 100 bytes, expected 2476");
    }
    r.SetFault('R', 21, {ERecorderFault::OverPiece, 4});
    EXPECT_THROW(d.Recording.StartLoad(0), EDvxV24Error); // "Multipacket Error: ..." overruns the header
    r.ClearFaults();

    const auto h = d.Directory.Entry(2).Handle;
    r.PatchHeader(h, 68, 33); // ChannelCount 33
    try {
        d.Recording.StartLoad(2);
        ADD_FAILURE();
    } catch (const EVro8Device& e) {
        EXPECT_STREQ(e.what(), "Illegal Header");
        EXPECT_EQ(e.Finding(), "Illegal ChannelCount 33");
    }
    // The rejected header leaves the load in kFailed.
    EXPECT_EQ(d.Recording.LoadState(), TVro8Recording::kFailed);
    ASSERT_EQ(rig.Download(1), TVro8Recording::kLoaded); // the connector is fine afterwards
}

TEST(RecorderCommands, DownloadFailureCancelAndRecovery)
{
    TRecorderRig rig(3);
    rig.Connect();
    TVro8Device& d = *rig.device;
    auto& r = *rig.recorder;
    sim::TSimRecording big;
    big.Name = "Big";
    big.Number = 9;
    big.Type = 0x80;
    // Eight channels and 20000 records make a download long enough to cancel while it runs.
    big.Channels.assign(8, sim::TSimChannel{});
    big.RecordCount = 20000;
    r.AddRecording(big);
    d.Directory.RefreshRecordings();
    const int bigIndex = d.Directory.Count() - 1;

    std::int64_t failedExpected = 0;
    // The callback receives the byte count the download expected, two per sample word.
    d.Recording.OnLoadFailed = [&](TVro8Recording&, std::int64_t expected) { failedExpected = expected; };
    r.SetFault('R', 23, {ERecorderFault::Silence, 0, -1, 3}); // the recorder stops answering after 3 pieces
    EXPECT_EQ(rig.Download(1), TVro8Recording::kFailed);
    EXPECT_EQ(failedExpected, static_cast<std::int64_t>(r.Recordings()[1].Words.size() * 2));
    // Three pieces of 240 bytes each arrived before the silence.
    EXPECT_EQ(d.Recording.BytesRead(), 3 * 240);
    r.ClearFaults();
    // Clearing the buffers and refreshing the directory make the link usable for the next
    // download.
    rig.connector->ClearBuffers();
    d.Directory.RefreshRecordings(); // usable again
    ASSERT_EQ(rig.Download(1), TVro8Recording::kLoaded);

    // Cancel during the download.
    r.SetFault('R', 23, {ERecorderFault::Delay, 2, -1, 0});
    d.Recording.StartLoad(bigIndex);
    // The Delay fault slows each piece, so the loop can see 2400 bytes, ten pieces of 240, done
    // while the load still runs.
    while (rig.connector->GetProgressDone() < 2400)
        std::this_thread::yield();
    rig.connector->Cancel();
    // Cancel works asynchronously, so the state is checked only after the load has ended.
    ASSERT_TRUE(rig.connector->WaitAsyncEnded(10000));
    EXPECT_EQ(d.Recording.LoadState(), TVro8Recording::kCancelled);
    r.ClearFaults();
    // An index outside the directory is refused.
    EXPECT_THROW(d.Recording.StartLoad(99), EVro8Device);
}

// A download under injected link faults delivers exactly the recorder's samples.
TEST(RecorderCommands, DownloadUnderLinkFaultsIsExact)
{
    TRecorderRig rig(4);
    rig.Connect();
    TVro8Device& d = *rig.device;
    sim::TSimRecording rec;
    rec.Name = "Faulty line";
    rec.Number = 11;
    rec.Type = 0x20 | 0x40 | 0x80;
    rec.Channels.assign(3, sim::TSimChannel{});
    rec.Channels[2].DataType = 4;
    rec.RecordCount = 3000;
    rig.recorder->AddRecording(rec);
    d.Directory.RefreshRecordings();
    const int index = d.Directory.Count() - 1;
    const auto words = rig.recorder->Recordings().back().Words;
    for (int round = 0; round < 3; ++round) {
        d.Recording.StartLoad(index);
        // A fault rate of 0.05 with a fixed seed for each round makes each round's faults
        // repeatable and different from the other rounds.
        rig.simulator->SetRandomFaults(0.05,
                                       {sim::ESimFault::LoseAnswer, sim::ESimFault::Silent, sim::ESimFault::FlipBit,
                                        sim::ESimFault::Garbage, sim::ESimFault::WrongAddress},
                                       static_cast<std::uint32_t>(round + 1));
        ASSERT_TRUE(rig.connector->WaitAsyncEnded(120000));
        // The faults are cleared once the load ends, so the checks that follow run on a quiet
        // link.
        rig.simulator->ClearFaults();
        ASSERT_EQ(d.Recording.LoadState(), TVro8Recording::kLoaded) << rig.connector->LastError();
        EXPECT_EQ(d.Recording.Samples(), words);
    }
    // More than ten faults overall shows that the rounds really were disturbed.
    EXPECT_GT(rig.simulator->Stats().FaultsTotal(), 10u);
}

TEST(RecorderCommands, RemoteRecordingStatesAndSynchronousLoad)
{
    sim::TSimProfile p;
    p.RemoteDuration = std::chrono::milliseconds(60000);
    p.StoringTime = std::chrono::milliseconds(300);
    p.RemoteRecords = 321;
    TRecorderRig rig(3, p);
    rig.Connect();
    TVro8Device& d = *rig.device;
    EXPECT_EQ(d.RemoteRecording.GetRecorderState(), 3); // idle: another byte
    // An accepted start answers 1, and its request carried the bytes 0, 0; the refused start below
    // sent 1, 0 for the true flag.
    EXPECT_EQ(d.RemoteRecording.StartRemoteRecording(false), 1);
    EXPECT_EQ(rig.recorder->Transcript().back().Data, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(d.RemoteRecording.GetRecorderState(), 0);
    EXPECT_EQ(d.RemoteRecording.StartRemoteRecording(true), 0); // refused while running
    EXPECT_EQ(rig.recorder->Transcript().back().Data, (std::vector<std::uint8_t>{1, 0}));
    d.RemoteRecording.StopRemoteRecording();
    // Once stopped, the recorder reports state 1.
    EXPECT_EQ(d.RemoteRecording.GetRecorderState(), 1);
    // The ping waits until the recorder has stored the run.
    rig.connector->SetByteTimeout(20000);
    rig.connector->TransferStatus('R', 210, std::vector<std::uint8_t>(4, 0));
    rig.connector->RestoreByteTimeout();
    d.RemoteRecording.LoadSynchronous();
    EXPECT_EQ(d.Recording.Header().RecordCount, 321u);
    EXPECT_EQ(d.Recording.Samples(), rig.recorder->Recordings().back().Words);
    // The synchronous load takes the remote run without any R 20 request.
    EXPECT_EQ(rig.recorder->RequestCount('R', 20), 0);
    rig.recorder->SetFault('R', 23, {ERecorderFault::CutAt, 40});
    // A data answer cut at 40 bytes is refused as a wrong size.
    EXPECT_EQ(DeviceError([&] { d.RemoteRecording.LoadSynchronous(); }), "Illegal Size Received");

    rig.recorder->SetFault('R', 210, {ERecorderFault::Long, 1});
    // A too-long answer to the ping fails in the link layer.
    EXPECT_THROW(d.RemoteRecording.StopRemoteRecording(), EDvxV24Error);
}

TEST(RecorderCommands, OnlineStreamDecodesTheRecordersRecords)
{
    sim::TSimProfile p;
    p.Online.Interval = std::chrono::microseconds(1000);
    // The profile puts bad checksums and junk into the stream; the decoded records must still
    // equal the sent ones, so the decoder has to skip the damaged parts.
    p.Online.BadChecksumEvery = 7;
    p.Online.JunkEvery = 5;
    TRecorderRig rig(3, p);
    rig.Connect();
    TVro8Device& d = *rig.device;
    d.Measurement.ReadChannels();
    TVro8OnlineRecording& o = d.OnlineRecording();
    o.RecordingType = 0;
    o.ChannelCount = d.Measurement.ChannelCount();
    o.BufferLength = 2000;
    o.SimpleCurvMode = 1;
    o.SetDisplayWidth(300);
    o.Start(false);
    // While streaming the byte timeout is 3000, and Stop returns it to 2000.
    EXPECT_EQ(rig.connector->GetByteTimeout(), 3000u);
    while (o.RecordCount() < 150)
        o.Poll();
    o.Stop();
    EXPECT_FALSE(o.Running());
    EXPECT_EQ(rig.connector->GetByteTimeout(), 2000u);
    EXPECT_FALSE(rig.recorder->Streaming());
    const auto sent = rig.recorder->StreamedRecords();
    ASSERT_GE(sent.size(), 150u);
    for (int i = 0; i < 150; ++i)
        for (int c = 0; c < o.ChannelCount; ++c)
            ASSERT_EQ(o.Value(c, i), sent[i][c]) << "record " << i << " channel " << c;
    // The link is usable again after the stream.
    d.Directory.RefreshRecordings();
    EXPECT_GT(d.Directory.Count(), 0);

    o.RecordingType = 2;
    o.BufferLength = 10;
    o.Start(true);
    EXPECT_EQ(rig.recorder->Transcript().back().Data, (std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0}));
    // The stream runs until the 10-record buffer is full; Running() then turns false and the write
    // index stands at 10.
    while (o.Running())
        o.Poll();
    EXPECT_TRUE(o.BufferFull());
    EXPECT_EQ(o.WriteIndex(), 10);

    o.ChannelCount = 40;
    // 40 channels are refused before the stream starts, leaving the byte timeout untouched.
    EXPECT_THROW(o.Start(false), EVro8Device);
    EXPECT_EQ(rig.connector->GetByteTimeout(), 2000u);
}

TEST(RecorderCommands, FirmwareAreas)
{
    TRecorderRig rig(3);
    rig.Connect();
    TVro8Device& d = *rig.device;
    std::vector<std::uint8_t> image(TVro8FlashAreas::kArea0Size);
    // i × 13 fills the area with a changing byte pattern, so a shifted or cut transfer would not
    // match.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 13);
    d.FlashAreas.WriteArea(0, image);
    EXPECT_EQ(rig.recorder->FirmwareArea(0), image);
    std::vector<std::uint8_t> back;
    EXPECT_TRUE(d.FlashAreas.ReadArea(0, back));
    EXPECT_EQ(back, image);
    rig.recorder->SetFault('R', 111, {ERecorderFault::CutAt, 1000});
    // A read cut at 1000 bytes reports false, and the bytes from 1000 onward read as 0xFF.
    EXPECT_FALSE(d.FlashAreas.ReadArea(0, back));
    EXPECT_EQ(back[1000], 0xFF);
    // Writing this image to area 1 is refused with a device error.
    EXPECT_THROW(d.FlashAreas.WriteArea(1, image), EVro8Device);
}

TEST(RecorderCommands, EndToEndOverAPseudoTerminal)
{
    std::string why;
    // Without pseudo-terminals on this system the test is skipped, and the reason is shown.
    if (!sim::TSimPty::Available(why))
        GTEST_SKIP() << why;
    TPtyRecorderRig rig(5);
    const TVro8ConnectResult r = Vro8Connect(*rig.device);
    ASSERT_TRUE(r.Connected) << r.Error;
    EXPECT_EQ(r.ComVersion, 5);
    rig.device->Measurement.ReadChannels();
    rig.device->Directory.RefreshRecordings();
    rig.device->Recording.StartLoad(2);
    // The download runs over a real terminal device, so the wait allowed for it is long.
    ASSERT_TRUE(rig.connector->WaitAsyncEnded(60000));
    ASSERT_EQ(rig.device->Recording.LoadState(), TVro8Recording::kLoaded);
    EXPECT_EQ(rig.device->Recording.Samples(), rig.recorder->Recordings()[2].Words);
}

TEST(RecorderCommands, TriggerTextsOfADownloadedHeader)
{
    TRecorderRig rig(3);
    rig.Connect();
    TVro8Device& d = *rig.device;
    d.Directory.RefreshRecordings();
    d.Recording.ReadHeader(2); // "Trigger run"
    const std::string level = d.Recording.TriggerText(0);
    // The level trigger text names the channel and the level, and ends in the channel's unit.
    EXPECT_EQ(level.rfind("Channel B rises to 50", 0), 0u) << level;
    EXPECT_EQ(level.substr(level.size() - 4), " bar");
    EXPECT_EQ(d.Recording.TriggerText(1), "Trigger input J switches on rising slope");
    EXPECT_EQ(d.Recording.TriggerText(2), "Disabled");
    EXPECT_EQ(d.Recording.CombinationText(), "1 and 2");
    // Trigger indexes run from 0 to 3, so 4 raises a device error.
    EXPECT_THROW(d.Recording.TriggerText(4), EVro8Device);
}
