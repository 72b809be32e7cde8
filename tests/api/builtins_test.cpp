// Every built-in function and constant called once through an expression, seen from the host: the
// value or the status each gives, the angle mode, the real-and-integer calls and the factorial.
//
// The reference values were computed once with mpmath 1.3.0 at 40 significant digits at the
// decimal arguments written in each expression, and rounded to the nearest double: the circular
// functions from their radian forms scaled by 180/pi, the inverse hyperbolic functions by asinh,
// acosh and atanh, the scaled Fresnel integrals as fresnels and fresnelc at x sqrt(2/pi) and
// sqrt(2x/pi). The constants are the nearest doubles of zeta(3), catalan, cbrt(2), euler, e, phi,
// pi, e E1(1) (Euler-Gompertz), 0.123456789101112... and 0.235711131719... (Champernowne and
// Copeland-Erdos, from their digit strings), 1/|x0| with x0 the root nearest 0 of 1 + 2x + 3x^2 +
// 5x^3 + ... (Backhouse, 600 primes), cot(sum of (-1)^k acot(c_k)) with c_0 = 0 and c_(k+1) =
// c_k^2 + c_k + 1 (Lehmer), and the published digits 0.28016949902386913303... (Bernstein).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

// Relative tolerances, one per kind of method.
constexpr double kExact = 0.0;
constexpr double kRounding = 1e-14;   // formulas over the platform's mathematics library
constexpr double kBessel = 1e-13;     // the platform's jn and yn
constexpr double kIncomplete = 1e-6;  // series and continued fractions stopped at 2e-7
constexpr double kIntegral = 3e-7;    // series and continued fractions stopped at 6e-8

constexpr const char* kPack = "B";
constexpr const char* kResult = "r";

struct Outcome {
    int32_t status;
    double value;  // read only on success
};

// Evaluates `text`, which assigns the statement r, in a pack of its own and returns the status of
// the callback and the value of r.
Outcome evaluateText(const char* text)
{
    Outcome outcome{-1, std::numeric_limits<double>::quiet_NaN()};
    outcome.status = evaluateInFreshPack(kPack, text, kResult);
    if (outcome.status == 0) {
        EXPECT_EQ(qvGetValue(0, kPack, kResult, &outcome.value), 0);
    }
    return outcome;
}

struct Case {
    const char* text;
    int32_t status;
    double value;      // checked on success only
    double tolerance;  // relative; kExact compares for equality
};

void expectOutcome(const Case& c)
{
    SCOPED_TRACE(c.text);
    const Outcome outcome = evaluateText(c.text);
    EXPECT_EQ(outcome.status, c.status);
    if (c.status != 0 || outcome.status != 0) return;
    if (c.tolerance == kExact) {
        EXPECT_EQ(outcome.value, c.value);
    } else {
        EXPECT_NEAR(outcome.value, c.value, c.tolerance * std::fabs(c.value));
    }
}

// Every built-in name, in catalogue order, in the angle mode the library loads with (degrees);
// then the factorial, the truncation of the integer argument and one failure of each family.
const Case kCases[] = {
    {"r=acos(0.5)", 0, 60.0, kRounding},
    {"r=acosec(2)", 0, 30.0, kRounding},
    {"r=acotan(2)", 0, 26.56505117707799, kRounding},
    {"r=asec(2)", 0, 60.0, kRounding},
    {"r=asin(0.5)", 0, 30.0, kRounding},
    {"r=atan(3)", 0, 71.56505117707799, kRounding},
    {"r=cos(60)", 0, 0.5, kRounding},
    {"r=cosec(30)", 0, 2.0, kRounding},
    {"r=cotan(30)", 0, 1.7320508075688772, kRounding},
    {"r=covers(30)", 0, 0.5, kRounding},
    {"r=dtor(180)", 0, 3.141592653589793, kRounding},
    {"r=exsec(60)", 0, 1.0, kRounding},
    {"r=gd(1)", 0, 49.604937420854704, kRounding},
    {"r=havers(60)", 0, 0.25, kRounding},
    {"r=invgd(30)", 0, 0.5493061443340549, kRounding},
    {"r=rtod(2)", 0, 114.59155902616465, kRounding},
    {"r=sec(60)", 0, 2.0, kRounding},
    {"r=sin(30)", 0, 0.5, kRounding},
    {"r=sinc(90)", 0, 0.6366197723675814, kRounding},
    {"r=tan(60)", 0, 1.7320508075688772, kRounding},
    {"r=vers(60)", 0, 0.5, kRounding},
    {"r=acosech(2)", 0, 0.48121182505960347, kRounding},
    {"r=acosh(2)", 0, 1.3169578969248168, kRounding},
    {"r=acotanh(3)", 0, 0.34657359027997264, kRounding},
    {"r=asech(0.5)", 0, 1.3169578969248168, kRounding},
    {"r=asinh(1.5)", 0, 1.1947632172871092, kRounding},
    {"r=atanh(0.5)", 0, 0.5493061443340549, kRounding},
    {"r=cosech(1)", 0, 0.8509181282393216, kRounding},
    {"r=cosh(1)", 0, 1.5430806348152437, kRounding},
    {"r=cotanh(1)", 0, 1.3130352854993312, kRounding},
    {"r=sech(1)", 0, 0.6480542736638853, kRounding},
    {"r=sinh(1)", 0, 1.1752011936438014, kRounding},
    {"r=tanh(0.5)", 0, 0.46211715726000974, kRounding},
    {"r=exp(2)", 0, 7.38905609893065, kRounding},
    {"r=ln(10)", 0, 2.302585092994046, kRounding},
    {"r=log10(2)", 0, 0.3010299956639812, kRounding},
    {"r=sqrt(2)", 0, 1.4142135623730951, kRounding},
    {"r=digamma(3.7)", 0, 1.1671535393615113, kRounding},
    {"r=gamma(4.5)", 0, 11.631728396567448, kRounding},
    {"r=gammaln(10.5)", 0, 13.940625219403763, kRounding},
    {"r=CFres(2)", 0, 0.48825340607534073, kIntegral},
    {"r=CFres1(0.5)", 0, 0.3964560954200046, kIntegral},
    {"r=CFres2(3)", 0, 0.5610203289781387, kIntegral},
    {"r=Chi(2)", 0, 2.4526669226469147, kIntegral},
    {"r=Ci(5)", 0, -0.19002974965664388, kIntegral},
    {"r=Ei(1)", 0, 1.8951178163559368, kIntegral},
    {"r=SFres(1)", 0, 0.43825914739035476, kIntegral},
    {"r=SFres1(1)", 0, 0.24755828765161084, kIntegral},
    {"r=SFres2(2)", 0, 0.5628489062300565, kIntegral},
    {"r=Shi(1)", 0, 1.0572508753757286, kIntegral},
    {"r=Si(1)", 0, 0.946083070367183, kIntegral},
    {"r=abs(-2.5)", 0, 2.5, kExact},
    {"r=ceil(-2.5)", 0, -2.0, kExact},
    {"r=floor(-2.5)", 0, -3.0, kExact},
    {"r=frac(-2.75)", 0, -0.75, kExact},
    {"r=int(-2.75)", 0, -2.0, kExact},
    {"r=sgn(-3)", 0, -1.0, kExact},
    {"r=atan2(-1,0.5)", 0, 153.43494882292202, kRounding},  // abscissa first
    {"r=antilog(2,0.5)", 0, 1.4142135623730951, kRounding},
    {"r=log(2,10)", 0, 3.321928094887362, kRounding},  // base first
    {"r=beta(2.5,1.5)", 0, 0.19634954084936207, kRounding},
    {"r=gammalow(2,1.5)", 0, 0.4421745996289254, kIncomplete},
    {"r=gammaP(2.5,1)", 0, 0.15085496391539036, kIncomplete},  // series
    {"r=gammaQ(2.5,4)", 0, 0.15623562757772233, kIncomplete},  // continued fraction
    {"r=gammaup(3,2.5)", 0, 1.087626231766659, kIncomplete},
    {"r=max(2,3)", 0, 3.0, kExact},
    {"r=min(2,3)", 0, 2.0, kExact},
    {"r=mod(-7,3)", 0, -1.0, kExact},
    {"r=rand(2,1)", 1039, 0.0, kExact},  // its values: RandomFractionStaysInRange
    {"r=nthroot(27,3)", 0, 3.0, kRounding},
    {"r=En(1.5,2)", 0, 0.07310078653848084, kIntegral},       // x first, then the order
    {"r=besselj(2.5,1.7)", 0, 0.49709410246427405, kBessel},  // order 1
    {"r=bessely(2.5,2)", 0, -0.38133584924180325, kBessel},
    {"r=round(2.567,2)", 0, 2.57, kExact},
    {"r=betai(2.5,1.5,0.3)", 0, 0.017464059205992956, kIncomplete},
    {"r=betareg(2,3,0.4)", 0, 0.5248, kIncomplete},

    {"r=Apery", 0, 1.2020569031595942, kExact},
    {"r=Backhouse", 0, 1.4560749485826896, kExact},
    {"r=Berstein", 0, 0.2801694990238691, kExact},
    {"r=Catalan", 0, 0.915965594177219, kExact},
    {"r=Champer", 0, 0.12345678910111213, kExact},
    {"r=Chapter", 0, 1.2599210498948732, kExact},
    {"r=Coperdo", 0, 0.23571113171923294, kExact},
    {"r=EUMAS", 0, 0.5772156649015329, kExact},
    {"r=EXP1", 0, 2.718281828459045, kExact},
    {"r=GOLDRAT", 0, 1.618033988749895, kExact},
    {"r=Gompertz", 0, 0.5963473623231941, kExact},
    {"r=Lehmer", 0, 0.5926327182016362, kExact},
    {"r=PI", 0, 3.141592653589793, kExact},

    {"r=3!", 0, 6.0, kExact},
    {"r=0.5!", 0, 0.886226925452758, kRounding},  // gamma(1.5)
    {"r=(-1)!", 1280, 0.0, kExact},               // gamma(0) is a pole
    {"r=gamma(-2)", 1280, 0.0, kExact},
    {"r=nthroot(8,3.9)", 0, 2.0, kRounding},             // the order truncates to 3
    {"r=nthroot(16,-4.5)", 0, 0.5, kRounding},           // toward zero: -4, not -5
    {"r=nthroot(5,0.5)", 1027, 0.0, kExact},             // order 0
    {"r=En(2,1.9)", 0, 0.04890051070806112, kIntegral},  // E1(2)
    {"r=betareg(2,1,1)", 0, 1.0, kExact},                // x last: the upper end
    {"r=betareg(1,1,2)", 1289, 0.0, kExact},
    {"r=round(1,16)", 1028, 0.0, kExact},
    {"r=ln(0)", 1024, 0.0, kExact},  // -inf, caught by the result check
    {"r=sqrt(-1)", 1026, 0.0, kExact},
    {"r=tan(90)", 1026, 0.0, kExact},
    {"r=acosec(0.5)", 1031, 0.0, kExact},
    {"r=atan2(1,0)", 1027, 0.0, kExact},
    {"r=gammaln(0)", 1282, 0.0, kExact},
    {"r=gammaP(1,-1)", 1286, 0.0, kExact},
    {"r=digamma(0)", 1292, 0.0, kExact},
    {"r=Ei(-1)", 1616, 0.0, kExact},
    {"r=En(-1,1)", 1618, 0.0, kExact},
    {"r=Ci(0)", 1621, 0.0, kExact},
    {"r=SFres2(-1)", 1624, 0.0, kExact},
};

TEST(BuiltInsThroughExpressions, EveryNameGivesItsValueOrStatus)
{
    for (const Case& c : kCases) expectOutcome(c);
}

// Sets the angle mode for one scope and restores degrees, the mode the library loads with.
class AngleModeScope {
public:
    explicit AngleModeScope(int32_t mode) { EXPECT_EQ(qvSetAngleMode(mode), 0); }
    ~AngleModeScope() { EXPECT_EQ(qvSetAngleMode(1), 0); }
    AngleModeScope(const AngleModeScope&) = delete;
    AngleModeScope& operator=(const AngleModeScope&) = delete;
};

// Every mode other than 1 means radians; the conversions dtor and rtod ignore the mode.
TEST(BuiltInsThroughExpressions, RadiansWhenTheModeIsNotOne)
{
    const Case radians[] = {
        {"r=sin(1)", 0, 0.8414709848078965, kRounding},
        {"r=asin(1)", 0, 1.5707963267948966, kRounding},
        {"r=atan2(-1,0.5)", 0, 2.677945044588987, kRounding},
        {"r=sinc(PI/2)", 0, 0.6366197723675814, kRounding},
        {"r=dtor(180)", 0, 3.141592653589793, kRounding},
    };
    for (int32_t mode : {0, 7}) {
        SCOPED_TRACE(mode);
        AngleModeScope scope(mode);
        for (const Case& c : radians) expectOutcome(c);
    }
    expectOutcome({"r=sin(30)", 0, 0.5, kRounding});  // degrees again
}

// u in [0, 1) scaled to [a, a + (b - a)).
TEST(BuiltInsThroughExpressions, RandomFractionStaysInRange)
{
    const Outcome outcome = evaluateText("r=rand(2,5)");
    ASSERT_EQ(outcome.status, 0);
    EXPECT_GE(outcome.value, 2.0);
    EXPECT_LT(outcome.value, 5.0);
}

// The names the table writes: a name followed by '(' is a function, any other name but the result
// a constant. Letters right after a digit belong to the number (an exponent) and are skipped.
void collectNames(const char* text, std::set<std::string>& functions,
                  std::set<std::string>& constants)
{
    auto isLetter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    const std::string s(text);
    std::size_t i = 0;
    while (i < s.size()) {
        if (isDigit(s[i]) || s[i] == '.') {
            while (i < s.size() && (isDigit(s[i]) || isLetter(s[i]) || s[i] == '.')) ++i;
        } else if (isLetter(s[i])) {
            const std::size_t start = i;
            while (i < s.size() && (isLetter(s[i]) || isDigit(s[i]))) ++i;
            const std::string name = s.substr(start, i - start);
            if (i < s.size() && s[i] == '(') {
                functions.insert(name);
            } else if (name != kResult) {
                constants.insert(name);
            }
        } else {
            ++i;
        }
    }
}

std::string missingFrom(const std::set<std::string>& from, const std::set<std::string>& names)
{
    std::string missing;
    for (const std::string& name : names) {
        if (from.count(name) == 0) missing += " " + name;
    }
    return missing;
}

// Host buffers for `count` listed records, each larger than any stored string.
struct ListingBuffers {
    std::vector<std::string> names;
    std::vector<std::string> descriptions;

    explicit ListingBuffers(int32_t count)
        : names(static_cast<std::size_t>(count > 0 ? count : 0), std::string(32, '\0')),
          descriptions(names)
    {
    }

    std::set<std::string> nameSet() const
    {
        std::set<std::string> set;
        for (const std::string& name : names) set.insert(name.c_str());
        EXPECT_EQ(set.size(), names.size()) << "a name is listed twice";
        return set;
    }
};

std::set<std::string> listedFunctions()
{
    ListingBuffers buffers(qvGetNumBuiltInFunctions());
    std::vector<BuiltInFunctionInfo> records;
    for (std::size_t i = 0; i < buffers.names.size(); ++i) {
        records.push_back({0, buffers.names[i].data(), buffers.descriptions[i].data()});
    }
    qvGetBuiltInFunctions(records.data());
    return buffers.nameSet();
}

std::set<std::string> listedConstants()
{
    ListingBuffers buffers(qvGetNumBuiltInConstants());
    std::vector<BuiltInConstantInfo> records;
    for (std::size_t i = 0; i < buffers.names.size(); ++i) {
        records.push_back({0, buffers.names[i].data(), 0.0, buffers.descriptions[i].data()});
    }
    qvGetBuiltInConstants(records.data());
    return buffers.nameSet();
}

// The catalogue lists exactly the names the table calls, so a name dropped from the library or
// never exercised here fails.
TEST(BuiltInsThroughExpressions, TableCallsExactlyTheListedNames)
{
    std::set<std::string> functions;
    std::set<std::string> constants;
    for (const Case& c : kCases) collectNames(c.text, functions, constants);

    const std::set<std::string> listed = listedFunctions();
    EXPECT_EQ(listed.size(), 76u);
    EXPECT_EQ(missingFrom(functions, listed), "") << "listed but never called";
    EXPECT_EQ(missingFrom(listed, functions), "") << "called but not listed";

    const std::set<std::string> listedNames = listedConstants();
    EXPECT_EQ(listedNames.size(), 13u);
    EXPECT_EQ(missingFrom(constants, listedNames), "") << "listed but never called";
    EXPECT_EQ(missingFrom(listedNames, constants), "") << "called but not listed";
}

}  // namespace
