// Complex arithmetic: results to the last bit where the order of operations decides them.
#include "builtins/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace zuzizi {
namespace {

// Expected values are the IEEE double results of the stated operation order, worked out with
// Python floats (round to nearest). Where noted, the textbook four-multiplication product, the
// other subtraction order or the other division branch gives a different last bit, so a test
// fails if the order changes. Decimals are the shortest forms that read back as the same double.

struct BinaryCase {
    Complex a;
    Complex b;
    Complex expected;
};

std::string traceOf(const BinaryCase& c)
{
    char text[160];
    std::snprintf(text, sizeof text, "(%.17g, %.17g) and (%.17g, %.17g)", c.a.re, c.a.im, c.b.re,
                  c.b.im);
    return text;
}

void expectBits(Complex value, Complex expected)
{
    EXPECT_EQ(value.re, expected.re);
    EXPECT_EQ(value.im, expected.im);
    EXPECT_EQ(std::signbit(value.re), std::signbit(expected.re));
    EXPECT_EQ(std::signbit(value.im), std::signbit(expected.im));
}

const BinaryCase kProducts[] = {
    {{1.0, 2.0}, {3.0, 4.0}, {-5.0, 10.0}},
    // Four multiplications give 3.0; subtracting f before e gives 2.999999999999999.
    {{0.3, 0.6}, {3.0, 4.0}, {-1.5, 2.9999999999999987}},
    // Four multiplications give 1000000000000000.8; f before e gives 999999999999999.0.
    {{1e16, 1.0}, {0.7, 0.1}, {7000000000000000.0, 999999999999998.9}},
    // f before e gives 1.3000000000000003.
    {{1.0, 2.0}, {0.2, 0.9}, {-1.6, 1.3}},
};

TEST(Complex, ProductUsesThreeMultiplicationsInOrder)
{
    for (const BinaryCase& c : kProducts) {
        SCOPED_TRACE(traceOf(c));
        expectBits(complexMul(c.a, c.b), c.expected);
        expectBits(complexMul(c.b, c.a), c.expected);  // every step is symmetric in a and b
    }
}

const BinaryCase kQuotients[] = {
    {{1.0, 0.0}, {0.0, 2.0}, {0.0, -0.5}},    // |b.im| > |b.re|: scaled by b.re / b.im
    {{1.0, 0.0}, {2.0, 2.0}, {0.25, -0.25}},  // a tie
    {{0.0, 0.0}, {1.0, -1.0}, {0.0, 0.0}},    // a tie; the other branch gives (-0, 0)
    // Just below a tie the first branch; the second gives -0.16666666666666655.
    {{3.0, 2.0}, {3.0000000000000004, 3.0}, {0.8333333333333333, -0.16666666666666657}},
    // Just above a tie the second branch; the first gives (0.8333333333333331,
    // -0.16666666666666677).
    {{3.0, 2.0}, {3.0, 3.0000000000000004}, {0.8333333333333333, -0.16666666666666669}},
    // The other branch gives 0.9600000000000002 and -3.8 respectively.
    {{0.1, 0.7}, {0.7, 0.1}, {0.28, 0.9600000000000001}},
    {{3.0, 2.0}, {0.1, 0.7}, {3.400000000000001, -3.8000000000000007}},
    // |b|^2 would overflow; the scaled form does not.
    {{1.0, 0.0}, {1e300, 1e300}, {5e-301, -5e-301}},
};

TEST(Complex, QuotientBySmithsMethodWithItsTieRule)
{
    for (const BinaryCase& c : kQuotients) {
        SCOPED_TRACE(traceOf(c));
        expectBits(complexDiv(c.a, c.b), c.expected);
    }
}

TEST(Complex, QuotientByZeroOrNotANumberIsNotANumber)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Complex divisors[] = {{0.0, 0.0}, {kNaN, 1.0}, {1.0, kNaN}, {kNaN, kNaN}};
    for (Complex b : divisors) {
        SCOPED_TRACE(std::to_string(b.re) + ", " + std::to_string(b.im));
        Complex q = complexDiv(complexMake(1.0, 2.0), b);
        EXPECT_TRUE(std::isnan(q.re));
        EXPECT_TRUE(std::isnan(q.im));
    }
}

TEST(Complex, ComponentwiseOperations)
{
    Complex a = complexMake(0.1, -0.0);
    Complex b = complexMake(0.2, 0.0);
    expectBits(complexCopy(a), Complex{0.1, -0.0});
    expectBits(complexAdd(a, b), Complex{0.30000000000000004, 0.0});
    expectBits(complexSub(a, b), Complex{-0.1, -0.0});
    expectBits(complexScale(-3.0, a), Complex{-0.30000000000000004, 0.0});
    a = complexAdd(a, a);  // a result may replace its own operand
    expectBits(a, Complex{0.2, -0.0});
}

}  // namespace
}  // namespace zuzizi
