#include "core/calc/filter.h"

#include "core/util/numeric.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vro {

namespace {

// The sliding phase goes in blocks: first the running sums and counts of a
// block (a chain of additions), then its quotients, which are independent
// and so go through vector division (the division and the rounding call
// are most of the time of a sample otherwise).
constexpr std::size_t kBlock = 512;

// dest[k] = sum[k] / valid[k] rounded half to even, or the no-value marker
// where valid[k] is 0.
void QuotientsPlain(const double* sum, const std::int32_t* valid, std::size_t n, std::int32_t* dest,
                    std::int32_t noValue)
{
    for (std::size_t k = 0; k < n; ++k)
        dest[k] = valid[k] > 0 ? static_cast<std::int32_t>(RoundHalfEven(sum[k] / valid[k])) : noValue;
}

#if defined(__x86_64__)
// The same four at a time. The conversion rounds in the processor's
// rounding mode, which is to nearest with halves to even as for nearbyint;
// a mean of 32-bit values always fits.
__attribute__((target("avx2"))) void QuotientsAvx2(const double* sum, const std::int32_t* valid, std::size_t n,
                                                   std::int32_t* dest, std::int32_t noValue)
{
    const __m128i one = _mm_set1_epi32(1), zero = _mm_setzero_si128(), marker = _mm_set1_epi32(noValue);
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(valid + k));
        const __m256d q = _mm256_div_pd(_mm256_loadu_pd(sum + k), _mm256_cvtepi32_pd(_mm_max_epi32(v, one)));
        const __m128i r = _mm_blendv_epi8(_mm256_cvtpd_epi32(q), marker, _mm_cmpeq_epi32(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k), r);
    }
    QuotientsPlain(sum + k, valid + k, n - k, dest + k, noValue);
}
#endif

#if defined(__x86_64__)
// Rounded quotients s / count of four exact sums by the reciprocal: t =
// s * (1 / count) is within 2^-21 of s / count (|s / count| < 2^31), so
// round(t) is the rounded quotient wherever t is farther than that from a
// half. Elsewhere the remainder e = s - q * count, exact since both products
// stay below 2^53, decides: 2e > count means one more, 2e < -count one less,
// and 2e = +-count a half, which goes to the even neighbour, exactly as the
// division and RoundHalfEven decide.
__attribute__((target("avx2"))) inline __m128i RoundedQuotients(__m256d s, __m256d count, __m256d inverse)
{
    const __m256d t = _mm256_mul_pd(s, inverse);
    const __m256d q = _mm256_round_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d off = _mm256_andnot_pd(signBit, _mm256_sub_pd(t, q));
    if (_mm256_movemask_pd(_mm256_cmp_pd(off, _mm256_set1_pd(0.5 - 0x1p-20), _CMP_GT_OQ)) == 0)
        return _mm256_cvtpd_epi32(q);
    const __m256d one = _mm256_set1_pd(1.0), negCount = _mm256_sub_pd(_mm256_setzero_pd(), count);
    const __m256d e2 = _mm256_mul_pd(_mm256_sub_pd(s, _mm256_mul_pd(q, count)), _mm256_set1_pd(2.0));
    const __m256d h = _mm256_mul_pd(q, _mm256_set1_pd(0.5));
    const __m256d odd = _mm256_cmp_pd(h, _mm256_round_pd(h, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), _CMP_NEQ_OQ);
    const __m256d up =
        _mm256_or_pd(_mm256_cmp_pd(e2, count, _CMP_GT_OQ), _mm256_and_pd(_mm256_cmp_pd(e2, count, _CMP_EQ_OQ), odd));
    const __m256d down = _mm256_or_pd(_mm256_cmp_pd(e2, negCount, _CMP_LT_OQ),
                                      _mm256_and_pd(_mm256_cmp_pd(e2, negCount, _CMP_EQ_OQ), odd));
    return _mm256_cvtpd_epi32(_mm256_sub_pd(_mm256_add_pd(q, _mm256_and_pd(up, one)), _mm256_and_pd(down, one)));
}

// Running sums of four differences: lane j holds d0 + ... + dj.
__attribute__((target("avx2"))) inline __m256d PrefixSums(__m256d d)
{
    const __m256d zero = _mm256_setzero_pd();
    d = _mm256_add_pd(d, _mm256_blend_pd(_mm256_permute4x64_pd(d, _MM_SHUFFLE(2, 1, 0, 0)), zero, 0x1));
    return _mm256_add_pd(d, _mm256_permute2f128_pd(d, d, 0x08));
}

// in[j] - out[j] for four samples, exact in doubles.
__attribute__((target("avx2"))) inline __m256d Differences(const std::int32_t* in, const std::int32_t* out)
{
    return _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
                         _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out))));
}

// The sliding phase over n samples in which every sample coming in and
// going out has a value, so the count stays `valid` (> 0): sum is the
// running sum before the first, after the last on return. Sums are kept in
// doubles, exact since every partial sum stays below 2^53 in magnitude, and
// go eight at a time; the chain from one group to the next is one addition.
__attribute__((target("avx2"))) void SlideAvx2(const std::int32_t* in, const std::int32_t* out, std::size_t n,
                                               std::int64_t& sum, std::int32_t valid, std::int32_t* dest)
{
    const __m256d count = _mm256_set1_pd(valid), inverse = _mm256_set1_pd(1.0 / valid);
    __m256d carry = _mm256_set1_pd(static_cast<double>(sum));
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256d p0 = PrefixSums(Differences(in + k, out + k));
        const __m256d p1 = PrefixSums(Differences(in + k + 4, out + k + 4));
        const __m256d total0 = _mm256_permute4x64_pd(p0, _MM_SHUFFLE(3, 3, 3, 3));
        const __m256d total1 = _mm256_permute4x64_pd(p1, _MM_SHUFFLE(3, 3, 3, 3));
        const __m256d s0 = _mm256_add_pd(p0, carry);
        const __m256d s1 = _mm256_add_pd(p1, _mm256_add_pd(carry, total0));
        carry = _mm256_add_pd(carry, _mm256_add_pd(total0, total1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k), RoundedQuotients(s0, count, inverse));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k + 4), RoundedQuotients(s1, count, inverse));
    }
    sum = static_cast<std::int64_t>(_mm256_cvtsd_f64(carry));
    for (; k < n; ++k) {
        sum += std::int64_t(in[k]) - std::int64_t(out[k]);
        dest[k] = static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(sum) / valid));
    }
}
#endif

// True when one of the n values is the no-value marker (written as a
// reduction so that it vectorises).
bool AnyNoValue(const std::int32_t* v, std::size_t n, std::int32_t noValue)
{
    int any = 0;
    for (std::size_t k = 0; k < n; ++k)
        any |= v[k] == noValue;
    return any != 0;
}

void Quotients(const double* sum, const std::int32_t* valid, std::size_t n, std::int32_t* dest, std::int32_t noValue)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return QuotientsAvx2(sum, valid, n, dest, noValue);
#endif
    QuotientsPlain(sum, valid, n, dest, noValue);
}

} // namespace

std::int32_t TFilter::EffectiveWidth(std::int32_t requested, std::int64_t count)
{
    std::int64_t w = std::clamp<std::int64_t>(requested, 5, kMaxWidth);
    if (w >= count - 1)
        w = count - 2;
    return static_cast<std::int32_t>(std::max<std::int64_t>(w, 0));
}

std::int32_t TFilter::SliderWidth(int position)
{
    return static_cast<std::int32_t>(RoundHalfEven(std::pow(position / 10.0, 10)));
}

void TFilter::Apply(std::span<const std::int32_t> source, std::int32_t width, std::span<std::int32_t> dest)
{
    if (dest.size() != source.size())
        throw std::invalid_argument("filter destination size differs from its source");
    const std::int64_t count = static_cast<std::int64_t>(source.size());
    const std::int64_t h = EffectiveWidth(width, count) / 2;
    std::int64_t sum = 0;
    std::int64_t valid = 0;
    auto add = [&](std::int64_t k) {
        const std::int32_t v = source[static_cast<std::size_t>(k)];
        if (v != kNoValue) {
            sum += v;
            ++valid;
        }
    };
    auto remove = [&](std::int64_t k) {
        const std::int32_t v = source[static_cast<std::size_t>(k)];
        if (v != kNoValue) {
            sum -= v;
            --valid;
        }
    };
    auto store = [&](std::int64_t i) {
        // |sum| <= 2^31 * 2^20 < 2^53: the quotient is exact to well below half a unit.
        dest[static_cast<std::size_t>(i)] =
            valid ? static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(sum) / static_cast<double>(valid)))
                  : kNoValue;
    };
    // The three phases below are the window rule above, unrolled: the start
    // grows the window by two samples, the middle slides it, the end shrinks it.
    const std::int64_t middleEnd = count - 1 - h; // last i of the middle phase
    std::int64_t i = 0;
    for (; i < h && i <= middleEnd; ++i) {
        add(2 * i);
        add(2 * i + 1);
        store(i);
    }
    // The middle: one sample comes in, one goes out. |sum| <= 2^31 × 2^20
    // stays exact in a double.
    double sums[kBlock];
    std::int32_t valids[kBlock];
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    const std::int32_t* src = source.data();
    while (i <= middleEnd) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, middleEnd + 1 - i));
#if defined(__x86_64__)
        const std::int32_t* in = src + i + h;
        const std::int32_t* out = src + i - h;
        if (avx2 && valid > 0 && !AnyNoValue(in, n, kNoValue) && !AnyNoValue(out, n, kNoValue)) {
            SlideAvx2(in, out, n, sum, static_cast<std::int32_t>(valid), dest.data() + i);
            i += static_cast<std::int64_t>(n);
            continue;
        }
#endif
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t in = src[i + h + static_cast<std::int64_t>(k)];
            const std::int32_t out = src[i - h + static_cast<std::int64_t>(k)];
            const bool inOk = in != kNoValue, outOk = out != kNoValue;
            sum += std::int64_t(inOk ? in : 0) - std::int64_t(outOk ? out : 0);
            valid += std::int64_t(inOk) - std::int64_t(outOk);
            sums[k] = static_cast<double>(sum);
            valids[k] = static_cast<std::int32_t>(valid);
        }
        Quotients(sums, valids, n, dest.data() + i, kNoValue);
        i += static_cast<std::int64_t>(n);
    }
    // EffectiveWidth keeps 2h <= Count - 2, so every i of the end phase is >= h.
    for (; i < count; ++i) {
        const std::int64_t c = count - i - 1;
        remove(i - c);
        remove(i - c - 1);
        store(i);
    }
}

} // namespace vro
