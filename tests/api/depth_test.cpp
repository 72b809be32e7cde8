// Depth through the public interface: 100 000 nested operators of every prefix form and a flat
// chain of a million terms, each stored, evaluated on the worker and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

constexpr int kDepth = 100000;

std::string repeated(const std::string& part, int count)
{
    std::string text;
    text.reserve(part.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

// `open` kDepth times around `inner`, each closed by `close`.
std::string nested(const std::string& open, const std::string& inner, const std::string& close)
{
    std::string text("r=");
    text.append(repeated(open, kDepth)).append(inner).append(repeated(close, kDepth));
    return text;
}

struct DepthCase {
    const char* label;
    std::string text;
    int32_t angleMode;
    int32_t status;
    double r;          // expected value of r when the status is 0
    double tolerance;  // relative
};

// References: the exact value where there is one, otherwise the same iteration carried out with
// 40 significant digits (mpmath).
TEST(Depth, HundredThousandLevelsOfEveryPrefixForm)
{
    const DepthCase cases[] = {
        // An even number of minus signs.
        {"unary minus", nested("-", "1", ""), 1, 0, 1, 0},
        // x -> 10^-x from 1, 100 000 times: converges to the root of x = 10^-x.
        {"prefix E over minus", nested("E-", "1", ""), 1, 0, 0.3990129782602520716, 1e-12},
        // 10, 1E10, then 10^(1E10) overflows deep inside the nesting.
        {"prefix E over parentheses", nested("E(", "1", ")"), 1, 1025, 0, 0},
        // sin iterated from 1 (radians) decays like sqrt(3/n).
        {"nested sin", nested("sin(", "1", ")"), 0, 0, 0.0054769698540585793961, 1e-10},
        // In degrees the first sine is 0.0175 and the rest shrink it by pi/180 each: 0 at the end.
        {"nested sin in degrees", nested("sin(", "1", ")"), 1, 0, 0, 0},
        {"parentheses around minus", nested("(-", "1", ")"), 1, 0, 1, 0},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(qvSetAngleMode(c.angleMode), 0);
        const int32_t status = evaluateInFreshPack("P", c.text.c_str());
        EXPECT_EQ(status, c.status);
        if (status != 0 || c.status != 0) continue;
        double r = std::nan("");
        ASSERT_EQ(qvGetValue(0, "P", "r", &r), 0);
        EXPECT_NEAR(r, c.r, c.tolerance * std::fabs(c.r));
    }
    EXPECT_EQ(qvSetAngleMode(1), 0);
    EXPECT_EQ(qvDeleteAllPacks(), 0);
}

// A left-associative chain keeps the parse stacks shallow however long it is: 1 000 000 terms of
// whole numbers, so every partial sum is exact.
TEST(Depth, FlatChainOfAMillionTerms)
{
    const int kTerms = 1000000;
    std::string text = "r=1";
    text.reserve(3 * static_cast<std::size_t>(kTerms));
    long long expected = 1;
    for (int i = 1; i < kTerms; ++i) {
        const bool subtract = i % 4 == 3;
        text += subtract ? "-2" : "+1";
        expected += subtract ? -2 : 1;
    }
    ASSERT_EQ(evaluateInFreshPack("P", text.c_str()), 0);
    double r = std::nan("");
    ASSERT_EQ(qvGetValue(0, "P", "r", &r), 0);
    EXPECT_EQ(r, static_cast<double>(expected));
    EXPECT_EQ(qvDeleteAllPacks(), 0);
}

// Chains of user functions are covered where they live: a thousand declared functions on the
// worker (evaluation_test.cpp), and chains past the call-depth guard, which end with status 1
// (language/driver_test.cpp) and very deep cycles (workspace/dependency_check_test.cpp).

}  // namespace
