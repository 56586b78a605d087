/*
 * Checks the formula compiler and evaluator. A formula is compiled against a list of names whose
 * positions become variable indexes, and evaluation asks a callback for each variable's value by
 * that index. TParser is tested one sample at a time. TVROMath's EvaluateRange must give the same
 * results block by block, with ResultMin and ResultMax following the results in order. NaN stands
 * for no value in both inputs and results, and RawToValues turns stored integers into such
 * doubles.
 */
#include "core/calc/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vro;

namespace {

// Index 0 is pi, 1 is e and 2 to 4 are s1 to s3; Eval's vars array and the block callbacks rely on
// this order.
const std::vector<std::string> kNames = {"pi", "e", "s1", "s2", "s3"};

struct TCase {
    const char* formula;
    double s1, s2, s3;
};

// Compiles and evaluates with pi, e and three channel variables.
double Eval(const char* formula, double s1 = 0, double s2 = 0, double s3 = 0)
{
    // EXPECT_EQ does not stop the helper, so Evaluate still runs after a failed compile.
    TParser p;
    EXPECT_EQ(p.Compile(formula, kNames), TParser::ccOk) << formula;
    const double vars[] = {M_PI, M_E, s1, s2, s3};
    return p.Evaluate([&](int n) { return vars[n]; });
}

int Code(const char* formula)
{
    TParser p;
    return p.Compile(formula, kNames);
}

} // namespace

TEST(Parser, PrecedenceAndAssociativity)
{
    // ^ groups from the left: (2^3)^2 = 64, where grouping from the right would give 512.
    EXPECT_EQ(Eval("2^3^2"), 64);
    EXPECT_EQ(Eval("2*3+4"), 10);
    EXPECT_EQ(Eval("2+3*4"), 14);
    EXPECT_EQ(Eval("(2+3)*4"), 20);
    // Subtraction and division group from the left as well: (10-4)-3 and (64/4)/2.
    EXPECT_EQ(Eval("10-4-3"), 3);
    EXPECT_EQ(Eval("64/4/2"), 8);
    EXPECT_EQ(Eval("2*3^2"), 18);
    EXPECT_EQ(Eval("5 * ((S1 + S2) / 2)", 3, 5), 20);
}

TEST(Parser, NumbersVariablesAndCase)
{
    // A sign may stand before a number, even straight after an operator; before a name or a
    // bracket it is refused, as -s1 shows further down.
    EXPECT_EQ(Eval("-2*s1", 3), -6);
    EXPECT_EQ(Eval("s1*-2", 3), -6);
    EXPECT_EQ(Eval("S1 + s2", 1, 2), Eval("s1+s2", 1, 2));
    EXPECT_DOUBLE_EQ(Eval("Pi"), M_PI);
    EXPECT_DOUBLE_EQ(Eval("E"), M_E);
    // A comma works as the decimal separator as well as a point.
    EXPECT_EQ(Eval("1,5"), 1.5);
    EXPECT_EQ(Eval("0.1"), 0.1);
    EXPECT_EQ(Eval("+7"), 7);
}

TEST(Parser, Functions)
{
    // For negative arguments sqrt, ln and log return the negated result for the magnitude:
    // sqrt(-4) is -2 and log(-100) is -2.
    EXPECT_EQ(Eval("sqrt(-4)"), -2);
    EXPECT_EQ(Eval("sqrt(16)"), 4);
    EXPECT_EQ(Eval("sqr(-3)"), 9);
    EXPECT_EQ(Eval("abs(-3)"), 3);
    EXPECT_DOUBLE_EQ(Eval("ln(e)"), 1);
    EXPECT_DOUBLE_EQ(Eval("ln(-1*e)"), -1);
    EXPECT_DOUBLE_EQ(Eval("log(-100)"), -2);
    EXPECT_DOUBLE_EQ(Eval("exp(1)"), M_E);
    // A negative base with an integral exponent is allowed, and 0^2 and 5^0 follow the usual
    // rules.
    EXPECT_EQ(Eval("(-2)^3"), -8);
    EXPECT_EQ(Eval("0^2"), 0);
    EXPECT_EQ(Eval("5^0"), 1);
    EXPECT_DOUBLE_EQ(Eval("4^0.5"), 2);
}

TEST(Parser, NoValueAndFaults)
{
    EXPECT_TRUE(std::isnan(Eval("ln(0)")));
    // Division by zero gives NaN, not an infinity.
    EXPECT_TRUE(std::isnan(Eval("1/0")));
    EXPECT_TRUE(std::isnan(Eval("log(s1)", 0)));
    EXPECT_TRUE(std::isnan(Eval("s1+1", NAN)));
    EXPECT_TRUE(std::isnan(Eval("s1^0", NAN))); // no value stays no value
    // Overflow and a negative base with a non-integral exponent give no value.
    EXPECT_TRUE(std::isnan(Eval("exp(1000)")));
    EXPECT_TRUE(std::isnan(Eval("10^400")));
    EXPECT_TRUE(std::isnan(Eval("(-8)^0.5")));
    EXPECT_TRUE(std::isnan(Eval("0^-1")));
}

TEST(Parser, CompileErrorCodes)
{
    // An empty or blank formula gets ccCharacter, not an operand code.
    EXPECT_EQ(Code(""), TParser::ccCharacter);
    EXPECT_EQ(Code("   "), TParser::ccCharacter);
    EXPECT_EQ(Code("s1#"), TParser::ccCharacter);
    EXPECT_EQ(Code("-s1"), TParser::ccOperand);
    EXPECT_EQ(Code("-(s1)"), TParser::ccOperand);
    EXPECT_EQ(Code("sqrt 4"), TParser::ccFunctionBracket);
    EXPECT_EQ(Code("s1)"), TParser::ccBracket);
    EXPECT_EQ(Code("(s1"), TParser::ccBracket);
    // Two names in a row need an operator between them, while a digit run straight into a name is
    // a character fault instead.
    EXPECT_EQ(Code("s1s2"), TParser::ccOperand);
    EXPECT_EQ(Code("2s1"), TParser::ccCharacter);
    EXPECT_EQ(Code("1.5.2"), TParser::ccOperand);
    // Only names in kNames are known, so s4 is no operand.
    EXPECT_EQ(Code("s4"), TParser::ccOperand);
    // A formula that ends where an operand is expected is refused, not run on an empty stack.
    EXPECT_EQ(Code("2+"), TParser::ccOperand);
    EXPECT_EQ(Code("s1*"), TParser::ccOperand);
    EXPECT_EQ(Code("sqrt(2)^"), TParser::ccOperand);
    EXPECT_EQ(Code("sqrt("), TParser::ccOperand);
    EXPECT_EQ(Code("()"), TParser::ccOperand);
    // CompileCodeText maps a compile code to its text number; TCalcChannel reports 409 for the
    // unclosed bracket in its own tests.
    EXPECT_EQ(TParser::CompileCodeText(TParser::ccBracket), 409);
    EXPECT_EQ(TParser::CompileCodeText(TParser::ccFunctionBracket), 412);
}

TEST(Parser, LongFormulasAreRefusedNotOverflowed)
{
    std::string f = "1";
    for (int i = 0; i < 24; ++i)
        f += "+1";
    EXPECT_EQ(Eval(f.c_str()), 25); // 49 entries fit
    f += "+1";                      // 51 entries do not
    // An over-long formula is refused with ccCharacter, the same code as a bad character.
    EXPECT_EQ(Code(f.c_str()), TParser::ccCharacter);
    // Sixty nested brackets around one number are refused, and so is the 30-level chain of 1+(
    // below.
    EXPECT_EQ(Code(std::string(60, '(').append("1").append(60, ')').c_str()), TParser::ccCharacter);
    std::string deep;
    for (int i = 0; i < 30; ++i)
        deep += "1+(";
    deep += "1" + std::string(30, ')');
    EXPECT_EQ(Code(deep.c_str()), TParser::ccCharacter);
}

TEST(Parser, BlockEvaluationEqualsPerSampleEvaluation)
{
    const char* formulas[] = {"(s1 + s2) * 0.5 + sqrt(abs(s3))",
                              "s1/s2",
                              "ln(s1)-log(s2)*exp(s3/100)",
                              "s1^s2",
                              "sqr(s1)-s2^2/(s3-1)",
                              "2^3^s1",
                              "s1^0+s2"};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-5, 5);
    const int n = 3000;
    // Three sample columns for s1 to s3. A tenth of each is NaN, a tenth zero and a tenth whole
    // numbers in -5..5, so logs of zero, division by zero and powers with negative bases all
    // occur.
    std::vector<double> v[3];
    for (auto& c : v)
        for (int i = 0; i < n; ++i) {
            const int kind = static_cast<int>(rng() % 10);
            c.push_back(kind == 0 ? NAN : kind == 1 ? 0.0 : kind == 2 ? std::round(u(rng)) : u(rng));
        }
    for (const char* f : formulas) {
        TVROMath block, single;
        ASSERT_EQ(block.Compile(f, kNames), 0) << f;
        ASSERT_EQ(single.Compile(f, kNames), 0);
        std::vector<double> out(n);
        // The callback fills dst with count consecutive samples of variable var, starting at
        // sample first. It must serve any block the evaluator asks for, including the two
        // constants.
        block.EvaluateRange(
            [&](int var, std::int64_t first, int count, double* dst) {
                for (int j = 0; j < count; ++j)
                    dst[j] = var == 0 ? M_PI : var == 1 ? M_E : v[var - 2][static_cast<std::size_t>(first + j)];
            },
            0, n, out.data());
        for (int i = 0; i < n; ++i) {
            // single evaluates one sample at a time through VariableValue, whose lambda captures i
            // by reference and so reads the current sample.
            single.VariableValue = [&](int var) { return var == 0 ? M_PI : var == 1 ? M_E : v[var - 2][i]; };
            const double x = single.Evaluate();
            // NaN never compares equal, so results with no value are checked with isnan.
            if (std::isnan(x))
                ASSERT_TRUE(std::isnan(out[i])) << f << " at " << i;
            else
                ASSERT_EQ(out[i], x) << f << " at " << i;
        }
        // single's range spans all n Evaluate calls, so both objects have to have seen the same
        // results.
        if (std::isnan(single.ResultMin()))
            EXPECT_TRUE(std::isnan(block.ResultMin()));
        else {
            EXPECT_EQ(block.ResultMin(), single.ResultMin()) << f;
            EXPECT_EQ(block.ResultMax(), single.ResultMax()) << f;
        }
    }
}

TEST(Parser, RawValuesBecomeQuotientsOrNaN)
{
    // Every length (the vector body and its tail), the marker anywhere, and
    // divisors whose quotients round: each equals the plain division.
    std::mt19937 rng(13);
    std::vector<std::int32_t> raw(1031);
    for (auto& x : raw)
        x = rng() % 9 == 0 ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(rng());
    // The values next to the marker, the largest int32 and the smallest plus one, must convert as
    // numbers.
    raw[1] = std::numeric_limits<std::int32_t>::max();
    raw[2] = std::numeric_limits<std::int32_t>::min() + 1;
    for (const double divisor : {1.0, 10.0, 100.0, 1000.0, 1e8})
        for (const int count : {0, 1, 3, 4, 5, 1024, 1031}) {
            // One extra slot holding 7.0 catches writes past count, and count 0 must write nothing
            // at all.
            std::vector<double> out(static_cast<std::size_t>(count) + 1, 7.0);
            RawToValues(raw.data(), count, divisor, out.data());
            for (int j = 0; j < count; ++j) {
                const auto k = static_cast<std::size_t>(j);
                if (raw[k] == std::numeric_limits<std::int32_t>::min())
                    ASSERT_TRUE(std::isnan(out[k])) << j;
                else
                    ASSERT_EQ(out[k], raw[k] / divisor) << j << " / " << divisor;
            }
            EXPECT_EQ(out.back(), 7.0); // nothing written past count
        }
}

TEST(Parser, RangeOfResultsKeepsTheFirstZerosSign)
{
    // The range follows the results in order: among equal zeros the first
    // one found stays, whatever lane a vector pass saw it in.
    for (const bool negativeFirst : {false, true}) {
        std::vector<double> v(37, 5.0);
        // NaNs at 3 and 12 are left out of the range. The zeros of opposite sign at 6 and 9
        // compare equal, so only their order decides which one ResultMin keeps.
        v[3] = NAN;
        v[6] = negativeFirst ? -0.0 : 0.0;
        v[9] = negativeFirst ? 0.0 : -0.0;
        v[12] = NAN;
        v[20] = 9.0;
        TVROMath math;
        ASSERT_EQ(math.Compile("s1", kNames), 0);
        std::vector<double> out(v.size());
        math.EvaluateRange(
            [&](int, std::int64_t first, int count, double* dst) {
                std::copy(v.begin() + first, v.begin() + first + count, dst);
            },
            0, static_cast<std::int64_t>(v.size()), out.data());
        EXPECT_EQ(std::signbit(math.ResultMin()), negativeFirst);
        EXPECT_EQ(math.ResultMax(), 9.0);
    }
}
