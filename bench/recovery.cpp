// recovery: the online run's journal (core/recovery/recoveryjournal.h).
//   journal_cpu_pct_32x1khz          CPU time of journaling (chunk building, MD5, write, fdatasync) over
//                                    the wall time it covers: 32 channels at 1 kHz, one chunk every 2 s
//   journal_loss_vs_interval         the most measurement time lost over 20 SIGKILLs of a journaling
//                                    child at random moments, over the chunk interval (2 s)
//   recovery_restore_vs_load_32x1m   restoring a journal of 32 x 1,000,000 samples over loading the
//                                    same recording's .vxrf (the baseline, measured in the same run)
#include "figures.h"

#include "core/construct/construct.h"
#include "core/recording/recording.h"
#include "core/recovery/recoveryjournal.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

using namespace vro;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 32;
constexpr std::int64_t kRate = 1000; // samples per second
// Used only as the divisor of the loss figure; elsewhere the 2 s chunk interval is written as
// kRate * 2 and tick * 2.0.
constexpr auto kInterval = std::chrono::seconds(2);

TOnlineRecordingData Header(std::int32_t ring)
{
    TOnlineRecordingData h;
    h.RecordingType = 0;
    h.SampleRate = 3;
    h.BufferLength = ring;
    for (int c = 0; c < kChannels; ++c) {
        TDeviceChannelInfo i;
        i.Input = c % 12;
        i.Name = "S" + std::to_string(c);
        i.Unit = "bar";
        i.LoRange = -32000;
        i.HiRange = 32000;
        h.Channels.push_back(i);
        h.DisplayRanges.emplace_back(-32000, 32000);
    }
    return h;
}

// Builds the chunk [from, to) channel-major: all of channel 0's samples, then channel 1's, and so
// on. Values are (g·37 + c·1001) % 60000 − 30000, so they stay within −30000..29999 for g ≥ 0,
// inside the header's ±32000 range. StopTime is in days, e.g. to = 2000 is 2 s, or 2/86400 days
// past StartTime.
TJournalSamples Samples(std::int64_t from, std::int64_t to)
{
    TJournalSamples s;
    s.First = from;
    s.Count = static_cast<std::int32_t>(to - from);
    s.State.StartTime = 46000;
    s.State.StopTime = 46000 + static_cast<double>(to) / kRate / 86400;
    s.Values.resize(static_cast<std::size_t>(s.Count) * kChannels);
    std::size_t k = 0;
    for (int c = 0; c < kChannels; ++c)
        for (std::int64_t g = from; g < to; ++g)
            s.Values[k++] = static_cast<std::int32_t>((g * 37 + c * 1001) % 60000 - 30000);
    return s;
}

// Only the calling thread's processor time, so the figure counts the work done inside Append on
// this thread and not time spent sleeping.
double ThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CLOCK_MONOTONIC is system-wide, so the parent and the forked child measure against the same
// start.
double MonotonicSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 60 chunks of 2 s: the CPU they take over the 120 s of measurement they cover.
double JournalCpuPercent(const fs::path& dir)
{
    const std::int64_t perChunk = kRate * 2;
    TRecoveryJournal journal(dir / "cpu.vxoj", Header(600000), {});
    double cpu = 0;
    const int chunks = 60;
    for (int i = 0; i < chunks; ++i) {
        const double t0 = ThreadCpuSeconds();
        journal.Append(Samples(i * perChunk, (i + 1) * perChunk));
        cpu += ThreadCpuSeconds() - t0;
    }
    // Divides by the 120 s of measurement the 60 chunks cover, not by how long the loop took; e.g.
    // 0.6 s of CPU gives 0.5 %.
    return 100.0 * cpu / (chunks * 2.0);
}

// The child: samples arrive at 1 kHz from `start` on; every 2 s the ones
// that came are journaled, as the online run's loop does.
[[noreturn]] void JournalingChild(const fs::path& path, double start)
{
    TRecoveryJournal journal(path, Header(600000), {});
    for (int tick = 1;; ++tick) {
        // Chunks are due at start + 2 s, + 4 s, and so on; the 5 ms sleeps let each Append start
        // up to about 5 ms late.
        const double at = start + tick * 2.0;
        while (MonotonicSeconds() < at)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto arrived = static_cast<std::int64_t>((MonotonicSeconds() - start) * kRate);
        // Starting at journal.End() makes each chunk continue exactly where the last one ended,
        // however many samples arrived meanwhile.
        journal.Append(Samples(journal.End(), arrived));
    }
}

double WorstLossSeconds(const fs::path& dir)
{
    std::mt19937 random(12345);
    // Moments from 0.5 to 4.5 s include kills before the first chunk, between chunks and during
    // the second interval.
    std::uniform_real_distribution<double> moment(0.5, 4.5);
    double worst = 0;
    for (int i = 0; i < 20; ++i) {
        const fs::path path = dir / ("kill" + std::to_string(i) + ".vxoj");
        const double start = MonotonicSeconds();
        const pid_t child = ::fork();
        // The child never returns from JournalingChild, so only the parent runs the rest of the
        // loop.
        if (child == 0)
            JournalingChild(path, start);
        const double killAt = start + moment(random);
        while (MonotonicSeconds() < killAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(child, SIGKILL);
        const double killed = MonotonicSeconds();
        int status = 0;
        ::waitpid(child, &status, 0);
        std::int64_t kept = 0;
        try {
            const TJournalContents c = TRecoveryJournal::Read(path);
            kept = c.Samples.First + c.Samples.Count;
        } catch (const std::exception&) {
            kept = 0; // killed before the header was written: all is lost
        }
        // Elapsed time minus the time the kept samples cover; e.g. killed at 3.1 s with 2000
        // samples kept gives 1.1 s lost.
        const double lost = (killed - start) - static_cast<double>(kept) / kRate;
        std::cerr << "kill " << i << " after " << (killed - start) << " s: " << kept << " samples kept, "
                  << lost << " s lost\n";
        worst = std::max(worst, lost);
    }
    return worst;
}

double RestoreVsLoad(const fs::path& dir)
{
    const std::int32_t n = 1000000;
    const fs::path journalPath = dir / "big.vxoj";
    {
        // The inner scope destroys the journal before Restore reads the file; 1,000,000 samples
        // make exactly 500 chunks of 2000.
        TRecoveryJournal journal(journalPath, Header(n), {});
        for (std::int64_t g = 0; g < n; g += 2 * kRate)
            journal.Append(Samples(g, std::min<std::int64_t>(n, g + 2 * kRate)));
    }
    const fs::path file = dir / "big.vxrf";
    {
        // Saving the restored recording gives the .vxrf baseline the same contents as the journal.
        auto r = TRecoveryJournal::Restore(journalPath);
        r->FileName = file.string();
        r->NameConfirmed = true;
        r->SaveToFile();
    }
    auto median = [](auto f) {
        std::vector<double> t;
        for (int i = 0; i < 5; ++i) {
            const double t0 = MonotonicSeconds();
            f();
            t.push_back(MonotonicSeconds() - t0);
        }
        std::sort(t.begin(), t.end());
        // After sorting, t[2] is the median of the five timings.
        return t[2];
    };
    const double restore = median([&] { benchmark::DoNotOptimize(TRecoveryJournal::Restore(journalPath)); });
    const double load = median([&] {
        TRecording r;
        r.LoadFromFile(file);
        benchmark::DoNotOptimize(r.RecordCount);
    });
    std::cerr << "restore " << restore << " s, load " << load << " s\n";
    return restore / load;
}

} // namespace

int main()
{
    // The process id keeps concurrent runs out of each other's directories.
    const fs::path dir = fs::temp_directory_path() / ("vro-bench-recovery-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const double cpu = JournalCpuPercent(dir);
    const double loss = WorstLossSeconds(dir);
    const double restore = RestoreVsLoad(dir);
    fs::remove_all(dir);
    vro::bench::Figure("journal_cpu_pct_32x1khz", cpu, "%");
    // Divides the worst loss by the 2 s interval; e.g. 1.1 s lost gives 0.55.
    vro::bench::Figure("journal_loss_vs_interval", loss / std::chrono::duration<double>(kInterval).count(), "ratio");
    vro::bench::Figure("recovery_restore_vs_load_32x1m", restore, "ratio");
    return 0;
}
