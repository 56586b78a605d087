/*
 * Computes Welch amplitude or density spectra of one channel's raw integer samples and formats the
 * results. SpectrumInputOf borrows a clamped stretch of the channel. ComputeSpectrum checks the
 * options, picks the segment length, then detrends, windows and transforms each segment with
 * kissfft, adds up the powers and scales them into Values and Peaks. The word tables map option
 * enums to command words by index. TSpectrumJob runs ComputeSpectrum on its own thread, and a
 * request number, together with a fresh cancel flag per run, makes only the newest request's
 * outcome visible to Take.
 */
#include "core/analysis/spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include <kissfft/kissfft.hh>

#include "core/analysis/rangestats.h"
#include "core/analysis/sampletime.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/values/vro8utils.h"
#include "core/xml/xmlutils.h"

namespace vro::analysis {

namespace {

// Each table's order must match its enum's numeric values, because words are looked up by index
// and FromWord returns the index as the enum.
constexpr std::string_view kWindowWords[] = {"rect", "hann", "hamming", "blackman", "flattop"};
constexpr std::string_view kDetrendWords[] = {"none", "mean", "linear"};
constexpr std::string_view kScaleWords[] = {"peak", "rms", "psd"};

template <typename E, std::size_t N>
std::optional<E> FromWord(const std::string_view (&words)[N], std::string_view word)
{
    // An unknown word, including a differently cased one, gives none.
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == word)
            return static_cast<E>(i);
    return std::nullopt;
}

// One segment of raw samples, detrended and windowed, into `out`; false
// when it holds a missing sample.
bool PrepareSegment(const std::int32_t* p, int length, TSpectrumDetrend detrend, const std::vector<double>& window,
                    double* out)
{
    // The whole segment is scanned before anything is written, so a single NoValue rejects it. The
    // 64-bit sum cannot overflow for 32-bit samples at these lengths.
    bool gap = false;
    std::int64_t sum = 0;
    for (int j = 0; j < length; ++j) {
        const std::int32_t v = p[j];
        gap |= v == NoValue;
        sum += v;
    }
    if (gap)
        return false;
    const double* w = window.data();
    switch (detrend) {
    case TSpectrumDetrend::None:
        for (int j = 0; j < length; ++j)
            out[j] = static_cast<double>(p[j]) * w[j];
        break;
    case TSpectrumDetrend::Mean: {
        const double mean = static_cast<double>(sum) / length;
        for (int j = 0; j < length; ++j)
            out[j] = (static_cast<double>(p[j]) - mean) * w[j];
        break;
    }
    case TSpectrumDetrend::Linear: {
        // Least squares over j = 0..L-1: the centred index has Σ(j - jm)² = L(L²-1)/12.
        const double jm = (length - 1) / 2.0;
        const double mean = static_cast<double>(sum) / length;
        double sjx = 0;
        for (int j = 0; j < length; ++j)
            sjx += (j - jm) * (static_cast<double>(p[j]) - mean);
        const double len = length;
        // Removing the mean and then the slope times the centred index subtracts the least-squares
        // line fitted to the segment.
        const double slope = sjx / (len * (len * len - 1) / 12.0);
        for (int j = 0; j < length; ++j)
            out[j] = (static_cast<double>(p[j]) - mean - slope * (j - jm)) * w[j];
        break;
    }
    }
    return true;
}

// The shortest text that reads back as x, with the settings' separator.
std::string CopyNumber(double x, const TDvxFormatSettings& fs)
{
    std::string t = FloatToXml(x, -1);
    std::replace(t.begin(), t.end(), '.', fs.DecimalSeparator);
    return t;
}

} // namespace

std::string_view WindowWord(TSpectrumWindow w) { return kWindowWords[static_cast<int>(w)]; }
std::string_view DetrendWord(TSpectrumDetrend d) { return kDetrendWords[static_cast<int>(d)]; }
std::string_view ScaleWord(TSpectrumScale s) { return kScaleWords[static_cast<int>(s)]; }
std::optional<TSpectrumWindow> WindowFromWord(std::string_view w) { return FromWord<TSpectrumWindow>(kWindowWords, w); }
std::optional<TSpectrumDetrend> DetrendFromWord(std::string_view w)
{
    return FromWord<TSpectrumDetrend>(kDetrendWords, w);
}
std::optional<TSpectrumScale> ScaleFromWord(std::string_view w) { return FromWord<TSpectrumScale>(kScaleWords, w); }

// 1385: At least 64 samples without gaps are needed for a spectrum.
// 1386: The samples of this recording are not equidistant; a spectrum needs a constant sample interval.
ESpectrumRefused::ESpectrumRefused(int textNumber) : std::runtime_error(text(textNumber)), Text(textNumber) {}

std::vector<double> SpectrumWindow(TSpectrumWindow window, int length)
{
    // A negative length gives an empty window instead of a huge allocation.
    std::vector<double> w(static_cast<std::size_t>(std::max(length, 0)));
    for (int n = 0; n < length; ++n) {
        // Dividing by L rather than L-1 makes the window periodic, so w_0 is the only endpoint
        // sample and, for example, Hann's w_0 is 0 while w_{L/2} is 1.
        const double x = 2 * std::numbers::pi * n / length;
        double v = 1;
        switch (window) {
        case TSpectrumWindow::Rectangular: v = 1; break;
        case TSpectrumWindow::Hann: v = 0.5 - 0.5 * std::cos(x); break;
        case TSpectrumWindow::Hamming: v = 0.54 - 0.46 * std::cos(x); break;
        case TSpectrumWindow::Blackman: v = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x); break;
        case TSpectrumWindow::FlatTop:
            v = 0.21557895 - 0.41663158 * std::cos(x) + 0.277263158 * std::cos(2 * x) -
                0.083578947 * std::cos(3 * x) + 0.006947368 * std::cos(4 * x);
            break;
        }
        w[static_cast<std::size_t>(n)] = v;
    }
    return w;
}

bool ValidSpectrumSegment(int segment)
{
    // For example, 128 passes, while 96 (not a power of two) and 32 (below the minimum) do not.
    return segment == 0 || (segment >= kSpectrumMinSegment && segment <= kSpectrumMaxSegment &&
                            std::has_single_bit(static_cast<unsigned>(segment)));
}

// For example, n = 1000 gives 512 for automatic and 512 for a requested 4096, while a requested
// 256 stays 256.
int SpectrumSegmentLength(int requested, std::int64_t n)
{
    if (n < kSpectrumMinSegment)
        return 0;
    const auto floorPow2 = [](std::int64_t v) { return static_cast<int>(std::bit_floor(static_cast<std::uint64_t>(v))); };
    if (requested <= 0)
        return floorPow2(std::min<std::int64_t>(n, kSpectrumAutoSegmentLimit));
    return requested > n ? floorPow2(n) : requested;
}

std::int64_t SpectrumSegmentCount(std::int64_t n, int length, int overlap)
{
    if (length <= 0 || n < length)
        return 0;
    // The overlap is at most 75, so the step is at least L/4 and never zero. For example, L = 512
    // at 50 % gives step 256.
    const int step = length - static_cast<int>(static_cast<std::int64_t>(length) * overlap / 100);
    // For example, n = 1000, L = 512 and step 256 give (488/256) + 1 = 2 segments, at samples
    // 0..511 and 256..767. Samples 768..999 are not used.
    return (n - length) / step + 1;
}

std::vector<TSpectrumPeak> SpectrumPeaks(const std::vector<double>& v, double resolution, int count)
{
    std::vector<TSpectrumPeak> peaks;
    // Both end bins lack a neighbour and are never peaks. Because the comparisons are strict, two
    // equal adjacent maxima give no peak at all.
    for (std::size_t k = 1; k + 1 < v.size(); ++k)
        if (v[k] > v[k - 1] && v[k] > v[k + 1])
            peaks.push_back({static_cast<int>(k), static_cast<double>(k) * resolution, v[k]});
    // Stable: equal values keep the lower frequency first.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const TSpectrumPeak& a, const TSpectrumPeak& b) { return a.Value > b.Value; });
    // A negative count keeps no peaks.
    if (static_cast<int>(peaks.size()) > std::max(count, 0))
        peaks.resize(static_cast<std::size_t>(std::max(count, 0)));
    return peaks;
}

TSpectrumInput SpectrumInputOf(const TRecording& r, int channel, std::int32_t first, std::int32_t last)
{
    if (channel < 0 || channel >= r.ChannelCount)
        throw std::out_of_range("no channel " + std::to_string(channel));
    const auto& ch = r.Channel(channel);
    // The clamps can leave an empty stretch, for example first 120 and last 150 in 100 samples
    // become 100..99. Raw then stays empty, and ComputeSpectrum refuses it with 1385.
    if (first > last)
        std::swap(first, last);
    const std::int64_t size = std::min<std::int64_t>(r.RecordCount, static_cast<std::int64_t>(ch.Values.size()));
    first = static_cast<std::int32_t>(std::clamp<std::int64_t>(first, 0, size));
    last = static_cast<std::int32_t>(std::clamp<std::int64_t>(last, -1, size - 1));
    TSpectrumInput in;
    if (last >= first)
        in.Raw = std::span<const std::int32_t>(ch.Values.data() + first, static_cast<std::size_t>(last - first + 1));
    in.Decimals = ch.Decimals;
    in.SampleInterval = SampleIntervalSeconds(r);
    in.Channel = channel;
    in.First = first;
    in.Unit = ch.MeasureUnit;
    return in;
}

std::optional<TSpectrum> ComputeSpectrum(const TSpectrumInput& in, const TSpectrumOptions& o,
                                         const std::atomic<bool>* cancel)
{
    // The checks run in a fixed order: bad options throw invalid_argument first, then a missing or
    // non-positive interval gives 1386, and only then too few samples give 1385.
    if (!ValidSpectrumSegment(o.Segment))
        throw std::invalid_argument("segment length " + std::to_string(o.Segment) +
                                    ": a power of two from 64 to 1048576, or automatic");
    if (o.Overlap < 0 || o.Overlap > kSpectrumMaxOverlap)
        throw std::invalid_argument("overlap " + std::to_string(o.Overlap) + ": 0 to 75 %");
    if (!in.SampleInterval || !(*in.SampleInterval > 0) || !std::isfinite(*in.SampleInterval))
        throw ESpectrumRefused(1386);
    const auto n = static_cast<std::int64_t>(in.Raw.size());
    const int length = SpectrumSegmentLength(o.Segment, n);
    if (length == 0)
        throw ESpectrumRefused(1385);

    TSpectrum s;
    s.Channel = in.Channel;
    s.First = in.First;
    // Last is derived from the length rather than taken from the caller, so it always matches Raw.
    s.Last = static_cast<std::int32_t>(in.First + n - 1);
    s.Samples = n;
    s.SampleRate = 1.0 / *in.SampleInterval;
    s.Segment = length;
    // This formula must stay equal to SpectrumSegmentCount's step, or the segment starts would not
    // match the count.
    s.Step = length - static_cast<int>(static_cast<std::int64_t>(length) * o.Overlap / 100);
    s.Options = o;
    s.Resolution = s.SampleRate / length;
    s.Unit = in.Unit;
    s.ValueUnit = SpectrumValueUnit(in.Unit, o);

    const int half = length / 2;
    const std::vector<double> window = SpectrumWindow(o.Window, length);
    // S1 normalises amplitudes (coherent gain) and S2 normalises power density (noise gain).
    double s1 = 0, s2 = 0;
    for (double w : window) {
        s1 += w;
        s2 += w * w;
    }
    // A real transform of L points is a complex one of L/2 points.
    const kissfft<double> fft(static_cast<std::size_t>(half), false);
    std::vector<double> segment(static_cast<std::size_t>(length));
    std::vector<std::complex<double>> spectrum(static_cast<std::size_t>(half));
    // There are L/2 + 1 power bins, because the packed bin 0 feeds both bin 0 and bin L/2.
    std::vector<double> power(static_cast<std::size_t>(half) + 1, 0.0);
    const std::int64_t count = SpectrumSegmentCount(n, length, o.Overlap);
    for (std::int64_t k = 0; k < count; ++k) {
        // The flag is read once per segment, so cancelling takes effect within one segment's work
        // and returns none rather than a partial spectrum.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        const std::int32_t* p = in.Raw.data() + k * s.Step;
        if (!PrepareSegment(p, length, o.Detrend, window, segment.data())) {
            ++s.SegmentsSkipped;
            continue;
        }
        fft.transform_real(segment.data(), spectrum.data());
        // Bin 0 carries X_0 and X_{L/2} (both real) in its two parts.
        power[0] += spectrum[0].real() * spectrum[0].real();
        power[static_cast<std::size_t>(half)] += spectrum[0].imag() * spectrum[0].imag();
        for (int b = 1; b < half; ++b)
            power[static_cast<std::size_t>(b)] += std::norm(spectrum[static_cast<std::size_t>(b)]);
        ++s.SegmentsUsed;
    }
    // This also refuses stretches whose segments all contained a gap, even when there were enough
    // samples.
    if (s.SegmentsUsed == 0)
        throw ESpectrumRefused(1385);

    // Raw units to the channel's: the transform is linear, so the powers
    // take the factor squared.
    const double unit = std::pow(10.0, -in.Decimals);
    const double toMean = unit * unit / static_cast<double>(s.SegmentsUsed);
    s.Values.resize(power.size());
    for (int b = 0; b <= half; ++b) {
        const bool inside = b > 0 && b < half;
        // Inside bins are doubled to fold in the negative frequencies, while DC and Nyquist have
        // no mirror.
        const double m = power[static_cast<std::size_t>(b)] * toMean * (inside ? 2.0 : 1.0);
        double v = 0;
        switch (o.Scale) {
        case TSpectrumScale::Rms: v = std::sqrt(m) / s1; break;
        // With a rectangular window, a bin-centred sine of amplitude a gives |X_k| = aL/2. The
        // doubled mean square is then a²L²/2, the RMS value a/√2 and the peak value a.
        case TSpectrumScale::Peak: v = std::sqrt(m) / s1 * (inside ? std::numbers::sqrt2 : 1.0); break;
        case TSpectrumScale::Psd: v = m / (s.SampleRate * s2); break;
        }
        if (o.Decibel)
            v = std::max(-300.0, (o.Scale == TSpectrumScale::Psd ? 10.0 : 20.0) * std::log10(v));
        s.Values[static_cast<std::size_t>(b)] = v;
    }
    s.Peaks = SpectrumPeaks(s.Values, s.Resolution, o.PeakCount);
    return s;
}

TSpectrum ComputeSpectrum(const TRecording& r, int channel, std::int32_t first, std::int32_t last,
                          const TSpectrumOptions& options)
{
    // Without a cancel flag the computation never returns none, so the dereference only ever
    // follows a spectrum or an exception.
    return *ComputeSpectrum(SpectrumInputOf(r, channel, first, last), options);
}

std::string SpectrumValueUnit(std::string_view unit, const TSpectrumOptions& o)
{
    if (o.Decibel)
        return "dB";
    if (o.Scale != TSpectrumScale::Psd)
        return std::string(unit);
    // A unitless channel gives "1/Hz" because the squared empty unit vanishes.
    return unit.empty() ? std::string("1/Hz") : std::string(unit) + "²/Hz";
}

std::string SpectrumSummaryText(const TSpectrum& s, const TDvxFormatSettings& fs)
{
    // 1384: %d segments of %d samples, resolution %s Hz
    std::string line = FormatMessage(text(1384), {std::to_string(s.SegmentsUsed), std::to_string(s.Segment),
                                                  SignificantText(s.Resolution, 5, fs)});
    if (s.SegmentsSkipped > 0) // 1388: %d segments with missing values were left out.
        line += "\n" + FormatMessage(text(1388), {std::to_string(s.SegmentsSkipped)});
    return line;
}

std::string SpectrumCopyText(const TSpectrum& s, const TDvxFormatSettings& fs)
{
    // 1377: Peak amplitude, 1378: RMS amplitude, 1379: Power spectral density
    const int scaleText = 1377 + static_cast<int>(s.Options.Scale);
    std::string out = text(1382) + " [Hz]\t" + text(scaleText); // 1382: Frequency
    if (!s.ValueUnit.empty())
        out += " [" + s.ValueUnit + "]";
    out += "\n";
    for (std::size_t k = 0; k < s.Values.size(); ++k)
        out += CopyNumber(s.Frequency(k), fs) + "\t" + CopyNumber(s.Values[k], fs) + "\n";
    return out;
}

// ---- TSpectrumJob

TSpectrumJob::TSpectrumJob(std::function<void()> onFinished) : onFinished_(std::move(onFinished))
{
    // The worker starts at once and waits on wake_ until a request or a stop arrives.
    worker_ = std::thread([this] { Run(); });
}

TSpectrumJob::~TSpectrumJob()
{
    {
        std::lock_guard lock(mutex_);
        // Dropping the pending request and raising the running flag lets join return after at most
        // one more segment.
        stop_ = true;
        pending_.reset();
        if (runningCancel_)
            runningCancel_->store(true);
    }
    wake_.notify_all();
    worker_.join();
}

std::uint64_t TSpectrumJob::Start(std::vector<std::int32_t> samples, TSpectrumInput input, TSpectrumOptions options)
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // The increment is what supersedes any older request: its outcome's Id no longer equals
        // newest_, so it is neither stored nor returned by Take.
        id = ++newest_;
        if (runningCancel_)
            runningCancel_->store(true);
        outcome_.reset();
        // Only one request waits at a time, so a newer Start replaces one the worker has not
        // picked up yet.
        pending_ = TRequest{id, std::move(samples), std::move(input), options};
        busy_ = true;
    }
    wake_.notify_all();
    return id;
}

void TSpectrumJob::Cancel()
{
    std::lock_guard lock(mutex_);
    // Moving newest_ past every issued id keeps the running computation from delivering, even if
    // it finishes before it sees its flag.
    ++newest_;
    pending_.reset();
    outcome_.reset();
    if (runningCancel_)
        runningCancel_->store(true);
    busy_ = false;
}

std::optional<TSpectrumJob::TOutcome> TSpectrumJob::Take()
{
    std::lock_guard lock(mutex_);
    // An outcome from an older request is not returned, and a successful Take clears it, so a
    // second call gives none.
    if (!outcome_ || outcome_->Id != newest_)
        return std::nullopt;
    auto out = std::move(outcome_);
    outcome_.reset();
    return out;
}

std::uint64_t TSpectrumJob::Newest() const
{
    std::lock_guard lock(mutex_);
    return newest_;
}

bool TSpectrumJob::Busy() const
{
    std::lock_guard lock(mutex_);
    return busy_;
}

std::uint64_t TSpectrumJob::CancelledRuns() const
{
    std::lock_guard lock(mutex_);
    return cancelledRuns_;
}

void TSpectrumJob::Run()
{
    for (;;) {
        TRequest request;
        // Each run gets a fresh flag, so a flag raised for an earlier run never cancels this one.
        // Because the flag is shared, Start and Cancel can still raise it after the lock is
        // released.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_)
                return;
            request = std::move(*pending_);
            pending_.reset();
            runningCancel_ = cancel;
        }
        // Raw is pointed at the request's own copy, which lives in this local until the
        // computation ends.
        request.Input.Raw = request.Samples;
        TOutcome outcome;
        outcome.Id = request.Id;
        bool cancelled = false;
        try {
            outcome.Spectrum = ComputeSpectrum(request.Input, request.Options, cancel.get());
            // Only a none result counts as cancelled. A refusal or other exception becomes an
            // outcome with a message, which is delivered like a spectrum.
            cancelled = !outcome.Spectrum;
        } catch (const ESpectrumRefused& e) {
            outcome.RefusalText = e.Text;
            outcome.Message = e.what();
        } catch (const std::exception& e) {
            outcome.Message = e.what();
        }
        bool deliver = false;
        {
            std::lock_guard lock(mutex_);
            runningCancel_.reset();
            if (cancelled)
                ++cancelledRuns_;
            if (!cancelled && request.Id == newest_) {
                outcome_ = std::move(outcome);
                deliver = true;
            }
            // The job stays busy when a newer request arrived during this run.
            busy_ = pending_.has_value();
        }
        // The callback runs outside the lock, so it may call Take or Start without locking the
        // non-recursive mutex a second time.
        if (deliver && onFinished_)
            onFinished_();
    }
}

} // namespace vro::analysis
