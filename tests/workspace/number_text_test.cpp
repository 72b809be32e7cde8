// Number text: the C library's "%.15G" in the C locale, without the "+" of the exponent, in any
// host locale.
#include "workspace/number_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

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
TEST(NumberText, AgreesWithCLibraryInCLocale)
{
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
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
    int mismatches = 0;
    for (double value : values) {
        if (format(value) != reference(value) && ++mismatches <= 10) {
            ADD_FAILURE() << std::hexfloat << value << ": " << format(value) << " instead of "
                          << reference(value);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Selects a locale whose decimal separator is a comma for LC_NUMERIC, generating it into a private
// directory when the machine does not carry it; restores the C locale and removes that directory
// at the end.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
        if (std::system("command -v localedef >/dev/null 2>&1") != 0) {
            failure_ = "no de_DE.UTF-8 locale and no localedef to generate it";
            return;
        }
        char directory[] = "/tmp/zuzizi-locale-XXXXXX";
        if (mkdtemp(directory) == nullptr) {
            failure_ = "cannot create a directory for the generated locale";
            return;
        }
        directory_ = directory;
        std::string command =
            "localedef -i de_DE -f UTF-8 " + directory_ + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            failure_ = "localedef could not generate de_DE.UTF-8";
            return;
        }
        setenv("LOCPATH", directory_.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
            failure_ = "the generated de_DE.UTF-8 locale cannot be selected";
        }
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (directory_.empty()) return;
        unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Empty when the locale is selected, otherwise why it is not.
    [[nodiscard]] const std::string& failure() const { return failure_; }

private:
    std::string directory_;
    std::string failure_;
};

TEST(NumberText, HostLocaleWithDecimalCommaChangesNothing)
{
    DecimalCommaLocale locale;
    if (!locale.failure().empty()) GTEST_SKIP() << locale.failure();
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.15G", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the selected locale has no decimal comma";
    EXPECT_EQ(format(0.5), "0.5");
    EXPECT_EQ(format(-1.25e20), "-1.25E20");
    EXPECT_EQ(format(1.5e-7), "1.5E-07");
}

}  // namespace
}  // namespace zuzizi
