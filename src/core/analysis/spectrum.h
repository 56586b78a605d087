// The amplitude spectrum of a stretch of one channel: Welch's method of
// averaged, windowed periodograms, as the spectrum window shows it and
// `vro spectrum` prints it.
//
// The n samples are cut into K segments of L samples (a power of two,
// 64..2^20) that start `step` samples apart (step = L - ⌊L·overlap/100⌋),
// from the first sample on; the tail after the last full segment is not
// used. A segment with a missing sample is left out and counted. Each
// segment is detrended (mean, least-squares line or nothing), multiplied by
// a periodic window and transformed; M_k is the mean |X_k|² of the used
// segments, k = 0..L/2. With c_k = 2 inside and 1 at both ends, S1 = Σw and
// S2 = Σw²:
//   RMS amplitude   R_k = √(c_k·M_k) / S1
//   peak amplitude  √2·R_k inside, R_k at both ends (a sine of amplitude a
//                   on a bin reads a)
//   power density   c_k·M_k / (fs·S2), in unit²/Hz
// dB is 20·log10 of the amplitudes and 10·log10 of the density, never below
// -300. f_k = k·fs/L.
//
// No Qt; TSpectrumJob runs long spectra on a worker thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/recording/recording.h"
#include "core/values/dvxdatetime.h"

namespace vro::analysis {

enum class TSpectrumWindow { Rectangular = 0, Hann = 1, Hamming = 2, Blackman = 3, FlatTop = 4 };
enum class TSpectrumDetrend { None = 0, Mean = 1, Linear = 2 };
enum class TSpectrumScale { Peak = 0, Rms = 1, Psd = 2 };

inline constexpr int kSpectrumMinSegment = 64;
inline constexpr int kSpectrumMaxSegment = 1 << 20;
inline constexpr int kSpectrumAutoSegmentLimit = 65536;
inline constexpr int kSpectrumMaxOverlap = 75;
// Above this many samples the spectrum window computes on a worker.
inline constexpr std::int64_t kSpectrumWorkerSamples = 1000000;

struct TSpectrumOptions {
    TSpectrumWindow Window = TSpectrumWindow::Hann;
    int Segment = 0; // 0: automatic, else a power of two 64..2^20
    int Overlap = 50;
    TSpectrumDetrend Detrend = TSpectrumDetrend::Mean;
    TSpectrumScale Scale = TSpectrumScale::Peak;
    bool Decibel = false;
    int PeakCount = 5;
    bool operator==(const TSpectrumOptions&) const = default;
};

// The option words of vro spectrum ("hann", "mean", "peak", ...).
std::string_view WindowWord(TSpectrumWindow w);
std::string_view DetrendWord(TSpectrumDetrend d);
std::string_view ScaleWord(TSpectrumScale s);
std::optional<TSpectrumWindow> WindowFromWord(std::string_view word);
std::optional<TSpectrumDetrend> DetrendFromWord(std::string_view word);
std::optional<TSpectrumScale> ScaleFromWord(std::string_view word);

// A spectrum that cannot be computed: Text is the message number (1385 too
// few samples without gaps, 1386 no constant sample interval), what() its
// text in the current language.
class ESpectrumRefused : public std::runtime_error {
public:
    explicit ESpectrumRefused(int textNumber);
    int Text;
};

struct TSpectrumPeak {
    int Bin = 0;
    double Frequency = 0, Value = 0;
};

struct TSpectrum {
    int Channel = 0;
    std::int32_t First = 0, Last = 0; // stored sample indices, both included
    std::int64_t Samples = 0;         // n
    double SampleRate = 0;            // fs in Hz
    int Segment = 0;                  // L
    int Step = 0;
    TSpectrumOptions Options;         // as asked (Segment may be 0 there)
    std::int64_t SegmentsUsed = 0, SegmentsSkipped = 0;
    double Resolution = 0; // fs / L
    std::string Unit, ValueUnit;
    std::vector<double> Values; // L/2 + 1 bins in the chosen scale (and dB)
    std::vector<TSpectrumPeak> Peaks;

    double Frequency(std::size_t k) const { return static_cast<double>(k) * Resolution; }
};

// The periodic window of length L: w_n over x = 2πn/L, n = 0..L-1.
std::vector<double> SpectrumWindow(TSpectrumWindow window, int length);
// L for n samples: the largest power of two ≤ min(n, 65536) for 0
// (automatic), else `requested`, cut to the largest power of two ≤ n when it
// is longer than n. 0 when n < 64.
int SpectrumSegmentLength(int requested, std::int64_t n);
// Whether a segment length can be asked for: 0 or a power of two 64..2^20.
bool ValidSpectrumSegment(int segment);
// K = ⌊(n - L)/step⌋ + 1 (0 for n < L).
std::int64_t SpectrumSegmentCount(std::int64_t n, int length, int overlap);
// Bins 1..L/2-1 above both neighbours, the largest first (equal ones: the
// lower frequency first), at most `count`.
std::vector<TSpectrumPeak> SpectrumPeaks(const std::vector<double>& values, double resolution, int count);

// The samples a spectrum is computed from: raw values (NoValue for a
// missing one) that are raw / 10^Decimals in the channel's unit.
struct TSpectrumInput {
    std::span<const std::int32_t> Raw;
    int Decimals = 0;
    std::optional<double> SampleInterval; // seconds; none: refusal 1386
    int Channel = 0;
    std::int32_t First = 0;
    std::string Unit;
};

// The stored samples first..last (either order, cut to the array) of a
// channel. Raises std::out_of_range for a channel the recording lacks.
TSpectrumInput SpectrumInputOf(const TRecording& recording, int channel, std::int32_t first, std::int32_t last);

// Raises ESpectrumRefused. With `cancel`, the flag is read before each
// segment: once it is set the result is none.
std::optional<TSpectrum> ComputeSpectrum(const TSpectrumInput& input, const TSpectrumOptions& options,
                                         const std::atomic<bool>* cancel = nullptr);
TSpectrum ComputeSpectrum(const TRecording& recording, int channel, std::int32_t first, std::int32_t last,
                          const TSpectrumOptions& options);

// "%d segments of %d samples, resolution %s Hz" (1384), and with skipped
// segments "%d segments with missing values were left out." (1388) on a
// second line.
std::string SpectrumSummaryText(const TSpectrum& s, const TDvxFormatSettings& fs = DvxFormatSettings());
// The value unit: the channel's unit, unit²/Hz ("1/Hz" without one) for the
// density, "dB" with decibels.
std::string SpectrumValueUnit(std::string_view unit, const TSpectrumOptions& options);
// All bins as "frequency<TAB>value" lines under a header line, with the
// settings' decimal separator: what the window's Copy puts on the clipboard.
std::string SpectrumCopyText(const TSpectrum& s, const TDvxFormatSettings& fs = DvxFormatSettings());

// A spectrum on a worker thread: each Start supersedes what runs or waits
// (the running computation sees its cancel flag at its next segment), so
// only the newest request's outcome is ever delivered. Thread-safe.
class TSpectrumJob {
public:
    struct TOutcome {
        std::uint64_t Id = 0;
        std::optional<TSpectrum> Spectrum;
        int RefusalText = 0; // set when the spectrum was refused
        std::string Message;
    };

    // `onFinished` runs on the worker after an outcome is ready for Take
    // (the desktop posts it to its own thread).
    explicit TSpectrumJob(std::function<void()> onFinished = {});
    ~TSpectrumJob();
    TSpectrumJob(const TSpectrumJob&) = delete;
    TSpectrumJob& operator=(const TSpectrumJob&) = delete;

    // Computes over a copy of `samples` (input.Raw is ignored); returns the
    // request's number.
    std::uint64_t Start(std::vector<std::int32_t> samples, TSpectrumInput input, TSpectrumOptions options);
    // Cancels whatever runs or waits; no outcome follows.
    void Cancel();
    // The newest request's outcome once it is ready (taken once).
    std::optional<TOutcome> Take();
    // The number of the newest request; whether it has not finished yet.
    std::uint64_t Newest() const;
    bool Busy() const;
    // Computations stopped by their cancel flag so far.
    std::uint64_t CancelledRuns() const;

private:
    struct TRequest {
        std::uint64_t Id = 0;
        std::vector<std::int32_t> Samples;
        TSpectrumInput Input;
        TSpectrumOptions Options;
    };
    void Run();

    std::function<void()> onFinished_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<TRequest> pending_;
    std::optional<TOutcome> outcome_;
    std::shared_ptr<std::atomic<bool>> runningCancel_;
    std::uint64_t newest_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::uint64_t cancelledRuns_ = 0;
    std::thread worker_;
};

} // namespace vro::analysis
