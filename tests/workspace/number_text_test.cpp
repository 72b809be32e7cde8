// Number text: the C library's "%.15G" in the C locale, without the "+" of the exponent, in any
// host locale.
#include "workspace/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/locale_scope.h"

namespace zuzizi {
namespace {

std::string format(double value)
{
    NumberBuffer buffer;
    return std::string(formatNumber(value, buffer));
}

// What "%.15G" writes in the C locale, with every "+" removed (it can only follow the "E").
std::string reference(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15G", value);
    std::string result;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c != '+') result.push_back(*c);
    }
    return result;
}

struct FormatCase {
    double value;
    const char* text;
};

const FormatCase kKnownTexts[] = {
    {0.1, "0.1"},
    {1.0 / 3.0, "0.333333333333333"},
    {1e15, "1E15"},
    {0.00001, "1E-05"},
    {0.0001, "0.0001"},
    {1e20, "1E20"},
    {123456789012345678.0, "1.23456789012346E17"},
    {-0.0, "-0"},
    {0.0, "0"},
    {100.0, "100"},
    {-2.5, "-2.5"},
    {999999999999999.0, "999999999999999"},
    {9999999999999995.0, "1E16"},         // rounding carries into a new digit
    {0.000099999999999999995, "0.0001"},  // rounds up across the fixed-form boundary
    {1e-300, "1E-300"},
    {std::numeric_limits<double>::max(), "1.79769313486232E308"},
    {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
};

TEST(NumberText, KnownTexts)
{
    for (const FormatCase& c : kKnownTexts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(c.value), c.text);
    }
}

// Values near every switch of form and of rounding, then random values of every magnitude and
// random bit patterns.
std::vector<double> sweepValues()
{
    std::vector<double> values;
    for (int exponent = -325; exponent <= 308; ++exponent) {
        double power = std::pow(10.0, exponent);
        for (double scale : {1.0, 0.5, 0.9999999999999995, 0.99999999999999949, 1.0000000000000005,
                             9.999999999999995, 9.9999999999999942, 1.23456789012345678}) {
            double value = power * scale;
            values.push_back(value);
            values.push_back(-value);
            values.push_back(std::nextafter(value, 0.0));
            values.push_back(std::nextafter(value, 2.0 * value + 1.0));
        }
    }
    std::mt19937_64 random(20260515);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 25);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
        double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) values.push_back(bits);
    }
    return values;
}

// Compares formatNumber with `expected` for every value; the first ten differences are shown.
void expectTexts(const std::vector<double>& values, const std::vector<std::string>& expected)
{
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (format(values[i]) != expected[i] && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << values[i] << ": " << format(values[i])
                          << " instead of " << expected[i];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberText, AgreesWithCLibraryInCLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const std::vector<double> values = sweepValues();
    std::vector<std::string> references;
    for (double value : values) references.push_back(reference(value));
    expectTexts(values, references);
}

// The same texts with a decimal-comma locale in force for the process or for this thread only;
// the references are the C library's texts in the C locale, taken before the switch.
class NumberTextUnderLocale : public ::testing::TestWithParam<LocaleParameter> {};

TEST_P(NumberTextUnderLocale, WritesTheCLocaleTexts)
{
    const std::vector<double> values = sweepValues();
    std::vector<std::string> references;
    for (double value : values) references.push_back(reference(value));

    LocaleScope scope(GetParam());
    QV_ENTER_LOCALE_OR_SKIP(scope, GetParam());
    expectTexts(values, references);
    for (const FormatCase& c : kKnownTexts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(c.value), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(HostLocales, NumberTextUnderLocale, ::testing::ValuesIn(allHostLocales()),
                         localeTestName);

// --- Read-back without text ----------------------------------------------------------------------

// What the parse gives for the C library's "%.15G" text of `value`, read independently: the
// literal before any "E" by from_chars (correctly rounded), then scaled by pow(10, exponent) as
// the rule of "E" scales it; an infinite result carries the parse's status (1024 or 1025).
struct ReadBack {
    double value = 0.0;
    int status = 0;
};

ReadBack readTextBack(double value)
{
    const std::string text = reference(value);
    std::size_t mark = text.find('E');
    ReadBack back;
    const char* first = text.data();
    const char* literalEnd = first + (mark == std::string::npos ? text.size() : mark);
    auto [stop, error] = std::from_chars(first, literalEnd, back.value);
    EXPECT_TRUE(error == std::errc() && stop == literalEnd) << text;
    if (mark != std::string::npos) {
        int exponent = 0;
        std::from_chars(first + mark + 1, first + text.size(), exponent);
        back.value = back.value * std::pow(10.0, static_cast<double>(exponent));
    }
    if (std::isinf(back.value)) back.status = back.value < 0 ? 1024 : 1025;
    return back;
}

// Compares readBackNumber with the text round trip for every value; the first ten differences
// are shown.
void expectReadBacks(const std::vector<double>& values)
{
    int mismatches = 0;
    for (double value : values) {
        ReadBack expected = readTextBack(value);
        double result = 0.0;
        ErrorCode status = ErrorCode::kOutOfMemory;
        bool read = readBackNumber(value, result, status);
        bool same =
            read &&
            std::bit_cast<std::uint64_t>(result) == std::bit_cast<std::uint64_t>(expected.value) &&
            static_cast<int>(status) == expected.status;
        if (!same && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << value << " (" << reference(value) << "): " << result
                          << " status " << static_cast<int>(status) << " instead of "
                          << expected.value << " status " << expected.status;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Exact ties at the sixteenth significant digit: N = M x 5^j with 16 digits, the last a 5 (M
// odd), is the double M / 2^j exactly; N x 10^k is an exact double while it stays below 2^53 x
// 2^k. "%.15G" rounds each half to even.
std::vector<double> halfwayValues()
{
    std::vector<double> values;
    std::mt19937_64 random(7);
    std::uint64_t power = 1;
    for (int j = 1; j <= 22; ++j) {
        power *= 5;
        if (power > 1000000000000000ULL) break;
        std::uint64_t low = (1000000000000000ULL + power - 1) / power;
        std::uint64_t high = 9999999999999999ULL / power;
        for (int i = 0; i < 200 && low <= high; ++i) {
            std::uint64_t m = std::uniform_int_distribution<std::uint64_t>(low, high)(random) | 1;
            if (m > high) m -= 2;
            values.push_back(std::ldexp(static_cast<double>(m), -j));
        }
    }
    for (int k = 0; k <= 2; ++k) {
        std::uint64_t scale = k == 0 ? 1 : k == 1 ? 5 : 25;
        std::uint64_t high = std::min<std::uint64_t>(9999999999999999ULL, (1ULL << 53) / scale);
        for (int i = 0; i < 200; ++i) {
            std::uint64_t n = std::uniform_int_distribution<std::uint64_t>(100000000000000ULL,
                                                                           high / 10)(random) *
                                  10 +
                              5;
            if (n > high) continue;
            values.push_back(static_cast<double>(n) * std::pow(10.0, k));
        }
    }
    return values;
}

// The generated values are ties indeed: the exact decimal (glibc prints it) has 16 significant
// digits and the last is a 5.
TEST(NumberReadBack, HalfwayCasesAreTies)
{
    const std::vector<double> values = halfwayValues();
    ASSERT_GT(values.size(), 2000u);
    char text[64];
    for (double value : values) {
        std::snprintf(text, sizeof text, "%.30e", value);
        std::string digits = std::string(1, text[0]) + std::string(text + 2, 30);
        SCOPED_TRACE(text);
        EXPECT_EQ(digits[15], '5');
        EXPECT_EQ(digits.find_first_not_of('0', 16), std::string::npos);
    }
}

TEST(NumberReadBack, AgreesWithTheTextAtTheEdges)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const double max = std::numeric_limits<double>::max();
    const double min = std::numeric_limits<double>::min();
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  max,
                                  -max,
                                  min,
                                  -min,
                                  tiny,
                                  -tiny,
                                  std::nextafter(max, 0.0),
                                  std::nextafter(min, 0.0),
                                  std::nextafter(min, 1.0),
                                  2 * tiny,
                                  3 * tiny,
                                  1e15,
                                  1e-5,
                                  1e-4,
                                  999999999999999.5,
                                  99999999999999.95,
                                  0.000099999999999999995};
    // Every power of two, subnormals included, and its neighbours.
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        double power = std::ldexp(1.0, exponent);
        values.push_back(power);
        values.push_back(std::nextafter(power, 0.0));
        values.push_back(-std::nextafter(power, max));
    }
    // The subnormals of a few digits, and spread over their range.
    for (std::uint64_t bits = 1; bits < 4096; ++bits) values.push_back(std::bit_cast<double>(bits));
    for (std::uint64_t bits = 1; bits < (1ULL << 52); bits = bits * 3 + 7) {
        values.push_back(std::bit_cast<double>(bits));
    }
    for (double value : sweepValues()) {  // powers of ten and their neighbours
        if (std::isfinite(value)) values.push_back(value);
    }
    const std::vector<double> halfway = halfwayValues();
    for (double value : halfway) {
        values.push_back(value);
        values.push_back(-value);
    }
    expectReadBacks(values);
}

TEST(NumberReadBack, AgreesWithTheTextOnRandomBitPatterns)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    std::mt19937_64 random(20261225);
    std::vector<double> values;
    while (values.size() < 1000000) {
        double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) values.push_back(value);
    }
    expectReadBacks(values);
}

TEST(NumberReadBack, RefusesValuesThatAreNotFinite)
{
    for (double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        double result = 7.0;
        ErrorCode status = ErrorCode::kOutOfMemory;
        EXPECT_FALSE(readBackNumber(value, result, status));
        EXPECT_EQ(result, 7.0);
        EXPECT_EQ(static_cast<int>(status), 1);
    }
}

}  // namespace
}  // namespace zuzizi
