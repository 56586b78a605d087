/*
 * Compiles an infix formula of numbers, named variables, + - * / ^, brackets and six one-argument
 * functions into a postfix program of opcodes, then runs it on a value stack, for one point
 * through a variable callback or for a block of up to kBlockSize samples through a block source.
 * Every operation turns infinities and undefined results into NaN, which stands for no value:
 * Evaluate stops at the first NaN, while the block path carries it sample by sample. TVROMath owns
 * a parser and keeps the minimum and maximum of every finite result since its last Compile.
 * RawToValues turns stored raw integers into values, the marker becoming NaN.
 */
#include "core/calc/parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vro {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Indexed by opcode: Compile looks up function words at positions opSqr..opExp, so the order must
// follow the opcode values. The # names never match a typed word, whose letter run cannot hold
// '#'.
constexpr std::string_view kOpcodeNames[] = {"#Nop",   "#Pushc", "#Pushv", "#Add", "#Sub", "#Mul", "#Div",
                                             "#Power", "sqr",    "sqrt",   "abs",  "ln",   "log",  "exp"};

// Operator-stack items while compiling: an opcode, or the opening bracket.
constexpr int kOpenBracket = -1;
// Both negative, so neither equals an opcode; top() returns kEmptyTop on an empty stack, which
// lets the ')' loop reach its empty check.
constexpr int kEmptyTop = -2; // what an empty stack reads as

// Overflow to an infinity counts as no value.
inline double Finite(double x) { return std::isfinite(x) ? x : kNaN; }

// Division by zero is no value, 0 / 0 included.
inline double Divide(double a, double b) { return b == 0 ? kNaN : Finite(a / b); }

// NaN is checked before b == 0, so NaN ^ 0 is NaN rather than 1, while 0 ^ 0 is 1. Integer
// exponents keep negative bases, (-2) ^ 3 = -8; a negative base with a fractional exponent, as
// (-8) ^ 0.5, and 0 to a negative power give NaN.
inline double Power(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return kNaN;
    if (b == 0)
        return 1;
    if (a == 0)
        return b > 0 ? 0 : kNaN;
    if (b == std::trunc(b))
        return Finite(std::pow(a, b));
    if (a < 0)
        return kNaN;
    return Finite(std::exp(b * std::log(a)));
}

// Odd extensions to negative input: sqrt(-4) = -2 and ln(-e) = -1; ln and log of 0 are NaN.
inline double SignedSqrt(double x) { return std::copysign(std::sqrt(std::fabs(x)), x); }
inline double SignedLn(double x) { return x == 0 ? kNaN : (x < 0 ? -std::log(-x) : std::log(x)); }
inline double SignedLog(double x) { return x == 0 ? kNaN : (x < 0 ? -std::log10(-x) : std::log10(x)); }

inline double Apply1(int op, double x)
{
    switch (op) {
    case TParser::opSqr: return Finite(x * x);
    case TParser::opSqrt: return SignedSqrt(x);
    case TParser::opAbs: return std::fabs(x);
    case TParser::opLn: return SignedLn(x);
    case TParser::opLog: return SignedLog(x);
    case TParser::opExp: return Finite(std::exp(x));
    }
    return kNaN;
}

inline double Apply2(int op, double a, double b)
{
    switch (op) {
    case TParser::opAdd: return Finite(a + b);
    case TParser::opSub: return Finite(a - b);
    case TParser::opMul: return Finite(a * b);
    case TParser::opDiv: return Divide(a, b);
    case TParser::opPower: return Power(a, b);
    }
    return kNaN;
}

// Stack effect of an opcode: +1 pushes, -1 binary operators, 0 functions.
int StackEffect(int op)
{
    if (op == TParser::opPushc || op == TParser::opPushv)
        return 1;
    if (op >= TParser::opAdd && op <= TParser::opPower)
        return -1;
    return 0;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string_view TParser::OpcodeName(int opcode)
{
    return opcode >= 0 && opcode < static_cast<int>(std::size(kOpcodeNames)) ? kOpcodeNames[opcode] : "";
}

// Maps ccBracket..ccFunctionBracket onto consecutive text numbers starting at 408 + ccBracket; any
// other code gives 0.
int TParser::CompileCodeText(int code) { return code >= ccBracket && code <= ccFunctionBracket ? 408 + code : 0; }

// An opNop follows every entry, so the program is always terminated; a full program returns false,
// which Compile reports as ccCharacter.
bool TParser::Emit(std::uint8_t opcode, double value)
{
    // One entry stays free for the terminating opNop.
    if (programCount_ >= kMaxEntries - 1)
        return false;
    program_[static_cast<std::size_t>(programCount_++)] = {opcode, value};
    program_[static_cast<std::size_t>(programCount_)] = {opNop, 0};
    return true;
}

// Shunting-yard compile: operandExpected alternates between reading an operand (bracket, function,
// variable or number) and an operator, and operators wait on ops until a lower-precedence one or a
// ')' arrives. State is reset first and compiled_ is set only on success, so after a failed
// compile Evaluate gives NaN.
int TParser::Compile(std::string_view text, std::vector<std::string> names)
{
    program_.fill({});
    programCount_ = 0;
    compiled_ = false;
    variables_ = std::move(names);
    formula_.clear();
    for (char c : text)
        if (c != ' ' && c != '\t')
            formula_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (formula_.empty() || formula_.find('#') != std::string::npos)
        return ccCharacter;

    std::vector<int> ops; // operator stack
    auto top = [&] { return ops.empty() ? kEmptyTop : ops.back(); };
    auto push = [&](int op) {
        if (static_cast<int>(ops.size()) >= kMaxEntries)
            return false;
        ops.push_back(op);
        return true;
    };
    auto popEmit = [&] {
        const int op = ops.back();
        ops.pop_back();
        return Emit(static_cast<std::uint8_t>(op));
    };

    const std::string& f = formula_;
    const std::size_t n = f.size();
    bool operandExpected = true;
    std::size_t i = 0;
    while (i < n) {
        const char c = f[i];
        if (operandExpected) {
            if (c == '(') {
                if (!push(kOpenBracket))
                    return ccCharacter;
                ++i;
                continue;
            }
            std::size_t run = i;
            while (run < n && IsLetter(f[run]))
                ++run;
            // A letter run that spells a function exactly is that function; the run stops at the
            // first non-letter, so sqr2 reads as sqr and fails with ccFunctionBracket for lack of
            // '('.
            if (run > i) {
                const std::string_view word(f.data() + i, run - i);
                int function = 0;
                for (int op = opSqr; op <= opExp; ++op)
                    if (word == kOpcodeNames[op])
                        function = op;
                if (function) {
                    if (run >= n || f[run] != '(')
                        return ccFunctionBracket;
                    if (!push(function) || !push(kOpenBracket))
                        return ccCharacter;
                    i = run + 1;
                    continue;
                }
                // A variable is a letter followed by letters, digits or '_', matched against names
                // ignoring case; its index becomes the pushed value. Example: names pi, e, s1, s2
                // make s2 push index 3.
                std::size_t end = i + 1;
                while (end < n && (IsLetter(f[end]) || IsDigit(f[end]) || f[end] == '_'))
                    ++end;
                const std::string name(f.data() + i, end - i);
                auto it = std::find_if(variables_.begin(), variables_.end(),
                                       [&](const std::string& v) { return Lower(v) == name; });
                if (it == variables_.end())
                    return ccOperand;
                if (!Emit(opPushv, static_cast<double>(it - variables_.begin())))
                    return ccCharacter;
                i = end;
                operandExpected = false;
                continue;
            }
            // A number: optional sign that must be followed by a digit, then
            // digits with at most one decimal separator ("." or ",").
            std::size_t p = i;
            // A sign is read only where an operand is expected and only before a digit: 2*-3
            // works, -s1 and -(1) give ccOperand, and -2^2 is the constant -2 squared, 4.
            if (f[p] == '+' || f[p] == '-')
                ++p;
            if (p >= n || !IsDigit(f[p]))
                return ccOperand;
            std::string literal(f.data() + i, p - i);
            bool separator = false;
            for (; p < n && (IsDigit(f[p]) || f[p] == '.' || f[p] == ','); ++p) {
                // A comma is stored as a point, so 1,5 reads 1.5; a second separator is an operand
                // error, and an exponent like 1e3 stops at the e with ccCharacter.
                if (f[p] == '.' || f[p] == ',') {
                    if (separator)
                        return ccOperand;
                    separator = true;
                    literal.push_back('.');
                } else {
                    literal.push_back(f[p]);
                }
            }
            // from_chars reads the point whatever the locale's decimal separator is.
            double value = 0;
            // from_chars accepts a leading '-' but not '+', so a plus is skipped.
            const char* lb = literal.data() + (literal[0] == '+' ? 1 : 0);
            std::from_chars(lb, literal.data() + literal.size(), value);
            if (!std::isfinite(value))
                return ccOperand;
            if (!Emit(opPushc, value))
                return ccCharacter;
            i = p;
            operandExpected = false;
            continue;
        }
        // An operator is expected.
        switch (c) {
        // Pops operators down to the matching bracket; running out first means a ')' without '('.
        // A function pushed just before that bracket is emitted right after it.
        case ')':
            while (top() != kOpenBracket) {
                if (ops.empty())
                    return ccBracket;
                if (!popEmit())
                    return ccCharacter;
            }
            ops.pop_back();
            if (top() >= opSqr && top() <= opExp && !popEmit())
                return ccCharacter;
            break;
        // Pops earlier *, / and ^, so operators of equal precedence group from the left: 8/4/2 is
        // 1.
        case '*':
        case '/':
            while (top() == opMul || top() == opDiv || top() == opPower)
                if (!popEmit())
                    return ccCharacter;
            if (!push(c == '*' ? opMul : opDiv))
                return ccCharacter;
            operandExpected = true;
            break;
        case '+':
        case '-':
            // Every pending binary operator has at least this precedence and is emitted first.
            while (top() == opMul || top() == opAdd || top() == opSub || top() == opDiv || top() == opPower)
                if (!popEmit())
                    return ccCharacter;
            if (!push(c == '+' ? opAdd : opSub))
                return ccCharacter;
            operandExpected = true;
            break;
        case '^':
            // ^ pops only an earlier ^, so it binds tightest and groups from the left: 2^3^2 is
            // (2^3)^2 = 64.
            while (top() == opPower)
                if (!popEmit())
                    return ccCharacter;
            if (!push(opPower))
                return ccCharacter;
            operandExpected = true;
            break;
        default: return ccCharacter;
        }
        ++i;
    }
    // A formula may not end where an operand is still expected ("2+", "sqrt(").
    if (operandExpected)
        return ccOperand;
    // A bracket still on the stack at the end is an unclosed '('.
    while (!ops.empty()) {
        if (ops.back() == kOpenBracket)
            return ccBracket;
        if (!popEmit())
            return ccCharacter;
    }
    // The evaluation stack must hold every intermediate value.
    int depth = 0, maxDepth = 0;
    // Simulates the stack: a well-formed program ends with exactly one value and never needs more
    // than kMaxEntries slots, the size of Evaluate's stack. Example: 1+2*3 compiles to push 1,
    // push 2, push 3, mul, add with depths 1, 2, 3, 2, 1.
    for (int k = 0; k < programCount_; ++k) {
        depth += StackEffect(program_[static_cast<std::size_t>(k)].Opcode);
        maxDepth = std::max(maxDepth, depth);
    }
    if (depth != 1 || maxDepth > kMaxEntries)
        return ccCharacter;
    compiled_ = true;
    return ccOk;
}

// Pushes read the constant or call variable with the index held in Value; a binary operator takes
// the two top values, left below right, and leaves one. The first NaN ends the run, and an
// uncompiled parser gives NaN.
double TParser::Evaluate(const std::function<double(int)>& variable) const
{
    if (!compiled_)
        return kNaN;
    std::array<double, kMaxEntries> stack;
    int sp = 0;
    for (int k = 0; k < programCount_; ++k) {
        const TEntry& e = program_[static_cast<std::size_t>(k)];
        const int op = e.Opcode & 0x7F;
        double r;
        if (op == opPushc) {
            r = e.Value;
        } else if (op == opPushv) {
            r = variable(static_cast<int>(e.Value));
        } else if (op <= opPower) {
            --sp;
            r = Apply2(op, stack[static_cast<std::size_t>(sp - 1)], stack[static_cast<std::size_t>(sp)]);
            --sp;
        } else {
            --sp;
            r = Apply1(op, stack[static_cast<std::size_t>(sp)]);
        }
        if (std::isnan(r))
            return kNaN; // no value: the evaluation ends at once
        stack[static_cast<std::size_t>(sp++)] = r;
    }
    return sp == 1 ? stack[0] : kNaN;
}

namespace {

// One binary operator over a block; `b(j)` is the right operand, a block or a constant.
template <typename TRight>
inline void BinaryBlock(int op, double* a, TRight b, int count)
{
    // Any opcode other than the first four arithmetic ones is taken as ^.
    switch (op) {
    case TParser::opAdd:
        for (int j = 0; j < count; ++j)
            a[j] = Finite(a[j] + b(j));
        break;
    case TParser::opSub:
        for (int j = 0; j < count; ++j)
            a[j] = Finite(a[j] - b(j));
        break;
    case TParser::opMul:
        for (int j = 0; j < count; ++j)
            a[j] = Finite(a[j] * b(j));
        break;
    case TParser::opDiv:
        for (int j = 0; j < count; ++j)
            a[j] = Divide(a[j], b(j));
        break;
    default:
        for (int j = 0; j < count; ++j)
            a[j] = Power(a[j], b(j));
        break;
    }
}

inline void UnaryBlock(int op, double* x, int count)
{
    switch (op) {
    case TParser::opAbs:
        for (int j = 0; j < count; ++j)
            x[j] = std::fabs(x[j]);
        break;
    case TParser::opSqrt:
        for (int j = 0; j < count; ++j)
            x[j] = SignedSqrt(x[j]);
        break;
    case TParser::opSqr:
        for (int j = 0; j < count; ++j)
            x[j] = Finite(x[j] * x[j]);
        break;
    default:
        for (int j = 0; j < count; ++j)
            x[j] = Apply1(op, x[j]);
        break;
    }
}

} // namespace

// Built for AVX2 and for the baseline; the loader picks what the processor has.
// ThreadSanitizer cannot run the loader's resolver before it is itself set up,
// and clang's clones of a member function do not link; both get the baseline.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define VRO_TARGET_CLONES
#else
#define VRO_TARGET_CLONES __attribute__((target_clones("avx2", "default")))
#endif
VRO_TARGET_CLONES
void TParser::EvaluateBlock(const TBlockSource& source, std::int64_t first, int count, double* out) const
{
    // count is clamped to 0..kBlockSize; an uncompiled parser fills the block with NaN.
    count = std::clamp(count, 0, kBlockSize);
    if (!compiled_) {
        std::fill(out, out + count, kNaN);
        return;
    }
    // The bottom level, which ends with the result, is `out` itself.
    blockStack_.resize(static_cast<std::size_t>(kMaxEntries - 1) * kBlockSize);
    auto level = [&](int l) {
        return l == 0 ? out : blockStack_.data() + static_cast<std::size_t>(l - 1) * kBlockSize;
    };
    int sp = 0;
    for (int k = 0; k < programCount_; ++k) {
        const TEntry& e = program_[static_cast<std::size_t>(k)];
        const int op = e.Opcode & 0x7F;
        const int next = k + 1 < programCount_ ? program_[static_cast<std::size_t>(k + 1)].Opcode & 0x7F : opNop;
        // A constant followed by a binary operator is applied in place: for s1*2, level 0 is
        // filled from the source, then multiplied by 2, and the Mul entry is skipped. sp > 0 makes
        // sure a left operand exists.
        if (op == opPushc && sp > 0 && next >= opAdd && next <= opPower) {
            // A constant right operand is applied as a scalar: no block to fill and read.
            const double c = e.Value;
            BinaryBlock(
                next, level(sp - 1), [c](int) { return c; }, count);
            ++k;
        } else if (op == opPushc) {
            std::fill(level(sp), level(sp) + count, e.Value);
            ++sp;
        } else if (op == opPushv) {
            // The source fills count values of variable Value, starting at sample first.
            source(static_cast<int>(e.Value), first, count, level(sp));
            ++sp;
        } else if (op <= opPower) {
            const double* b = level(sp - 1);
            BinaryBlock(
                op, level(sp - 2), [b](int j) { return b[j]; }, count);
            --sp;
        } else {
            UnaryBlock(op, level(sp - 1), count);
        }
    }
}

namespace {

#if defined(__x86_64__)
// Raw INT32_MIN is the no-value marker and becomes NaN; the 32-bit compare mask is widened to
// 64-bit lanes to select among the doubles.
__attribute__((target("avx2"))) void RawToValuesAvx2(const std::int32_t* raw, int count, double divisor, double* out)
{
    const __m256d d = _mm256_set1_pd(divisor), nan = _mm256_set1_pd(kNaN);
    const __m128i marker = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + j));
        const __m256d none = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_cmpeq_epi32(r, marker)));
        _mm256_storeu_pd(out + j, _mm256_blendv_pd(_mm256_div_pd(_mm256_cvtepi32_pd(r), d), nan, none));
    }
    for (; j < count; ++j)
        out[j] = raw[j] == std::numeric_limits<std::int32_t>::min() ? kNaN : raw[j] / divisor;
}
#endif

// lo and hi widened to the numbers of a block in order (NaN left out:
// comparisons with it are false).
void WidenToBlockPlain(const double* block, int n, double& lo, double& hi)
{
    for (int j = 0; j < n; ++j) {
        lo = block[j] < lo ? block[j] : lo;
        hi = block[j] > hi ? block[j] : hi;
    }
}

#if defined(__x86_64__)
// The same four lanes at a time: min/max take the block's number only when
// it compares smaller/larger, as the selects do. Lanes see the numbers in
// another order, which matters only between -0 and +0: a zero result is
// found again in order.
__attribute__((target("avx2"))) void WidenToBlockAvx2(const double* block, int n, double& lo, double& hi)
{
    __m256d l = _mm256_set1_pd(lo), h = _mm256_set1_pd(hi);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m256d x = _mm256_loadu_pd(block + j);
        l = _mm256_min_pd(x, l);
        h = _mm256_max_pd(x, h);
    }
    alignas(32) double ls[4], hs[4];
    _mm256_store_pd(ls, l);
    _mm256_store_pd(hs, h);
    double a = lo, b = hi;
    for (int k = 0; k < 4; ++k) {
        a = ls[k] < a ? ls[k] : a;
        b = hs[k] > b ? hs[k] : b;
    }
    WidenToBlockPlain(block + j, n - j, a, b);
    if (a == 0 || b == 0)
        return WidenToBlockPlain(block, n, lo, hi);
    lo = a;
    hi = b;
}
#endif

// The processor check runs once, on the first call.
void WidenToBlock(const double* block, int n, double& lo, double& hi)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return WidenToBlockAvx2(block, n, lo, hi);
#endif
    WidenToBlockPlain(block, n, lo, hi);
}

} // namespace

// Each value is raw / divisor, so raw 1234 with divisor 100 gives 12.34; the marker INT32_MIN
// gives NaN.
void RawToValues(const std::int32_t* raw, int count, double divisor, double* out)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return RawToValuesAvx2(raw, count, divisor, out);
#endif
    for (int j = 0; j < count; ++j)
        out[j] = raw[j] == std::numeric_limits<std::int32_t>::min() ? kNaN : raw[j] / divisor;
}

// Resets the running minimum and maximum, so they cover only evaluations after this compile.
int TVROMath::Compile(std::string_view text, std::vector<std::string> names)
{
    resultMin_ = resultMax_ = kNaN;
    return parser_.Compile(text, std::move(names));
}

// NaN never widens; the first finite value sets both ends.
void TVROMath::Widen(double x)
{
    if (std::isnan(x))
        return;
    if (std::isnan(resultMin_)) {
        resultMin_ = resultMax_ = x;
    } else {
        resultMin_ = std::min(resultMin_, x);
        resultMax_ = std::max(resultMax_, x);
    }
}

double TVROMath::Evaluate()
{
    // Without a VariableValue callback every variable is NaN, so only a formula of constants gives
    // a value.
    const double x = parser_.Evaluate(VariableValue ? VariableValue : [](int) { return kNaN; });
    Widen(x);
    return x;
}

// Works in blocks of at most kBlockSize and widens the running range by each block's extremes. A
// block without a finite value keeps lo = +inf above hi = -inf and widens nothing.
void TVROMath::EvaluateRange(const TParser::TBlockSource& source, std::int64_t first, std::int64_t count, double* out)
{
    for (std::int64_t done = 0; done < count;) {
        const int n = static_cast<int>(std::min<std::int64_t>(TParser::kBlockSize, count - done));
        const double* block = out + done;
        parser_.EvaluateBlock(source, first + done, n, out + done);
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        WidenToBlock(block, n, lo, hi);
        if (lo <= hi) {
            Widen(lo);
            Widen(hi);
        }
        done += n;
    }
}

} // namespace vro
