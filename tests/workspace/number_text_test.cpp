// Number text: the C library's "%.15G" in the C locale, without the "+" of the exponent, in any
// host locale.
#include "workspace/number_text.h"

#include <gtest/gtest.h>

#include <bit>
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

INSTANTIATE_TEST_SUITE_P(HostLocales, NumberTextUnderLocale,
                         ::testing::ValuesIn(allHostLocales()), localeTestName);

}  // namespace
}  // namespace zuzizi
