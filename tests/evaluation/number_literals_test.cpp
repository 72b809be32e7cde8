// Number texts read without the grammar: the value and status the parse gives for them.
#include "evaluation/number_literals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "evaluation/driver.h"
#include "language/parser.h"
#include "workspace/number_text.h"
#include "workspace/pack.h"

namespace zuzizi {
namespace {

// Number texts: the value and status the parse gives, or no number text at all.
TEST(NumberText, ReadsAsTheParseReadsIt)
{
    const struct {
        const char* text;
        bool isNumber;
        int status;
    } cases[] = {
        {"2", true, 0},        {"-0", true, 0},     {".5", true, 0},       {"1E-05", true, 0},
        {"-1.5E-05", true, 0}, {"1E15", true, 0},   {"1E400", true, 1025}, {"-1E400", true, 1024},
        {"0E400", true, 1026}, {"1E0.5", true, 0},  {"1.2.3", false, 0},   {".", false, 0},
        {"2E", false, 0},      {"E2", false, 0},    {"2+1", false, 0},     {"--2", false, 0},
        {"2x", false, 0},      {"1E--5", false, 0}, {"5.", true, 0},       {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0.0;
        ErrorCode status = ErrorCode::kOk;
        ASSERT_EQ(readNumberText(c.text, value, status), c.isNumber);
        if (!c.isNumber) continue;
        EXPECT_EQ(toInt(status), c.status);
        Pack pack;
        FunctionPacks functionPacks;
        ErrorCode parsed = ErrorCode::kOk;
        std::string text = std::string("v=") + c.text + ";";
        (void)parseAndEvaluate(evaluationCalls(), functionPacks, pack, text, parsed);
        EXPECT_EQ(toInt(parsed), c.status);
        if (c.status == 0) {
            EXPECT_EQ(
                std::bit_cast<std::uint64_t>(value),
                std::bit_cast<std::uint64_t>(std::get<double>(pack.symbols.find("v")->value)));
        }
    }
}

// Every number text an argument becomes reads back as the parse reads it. The count of random
// samples comes from ZUZIZI_NUMBER_TEXT_SAMPLES (default 200 000).
TEST(NumberText, FormattedArgumentsReadBackAsTheirParse)
{
    const char* configured = std::getenv("ZUZIZI_NUMBER_TEXT_SAMPLES");
    const long long samples = configured != nullptr ? std::atoll(configured) : 200000;
    std::mt19937_64 random(14);
    const double edges[] = {0.0,
                            -0.0,
                            5e-324,
                            -5e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            -1.7976931348623157e308,
                            1e15,
                            1e-5,
                            9.999999999999995e14,
                            0.0001,
                            0.00009999999999999999,
                            1.0 / 3.0};
    Pack pack;
    FunctionPacks functionPacks;
    std::string text;
    auto check = [&](double x) {
        if (!std::isfinite(x)) return;
        NumberBuffer buffer;
        std::string_view number = formatNumber(x, buffer);
        double value = 0.0;
        ErrorCode status = ErrorCode::kOk;
        ASSERT_TRUE(readNumberText(number, value, status)) << number;
        // The quick argument text is the same text, and what it keeps aside reads the same.
        NumberBuffer quickBuffer;
        ASSERT_EQ(formatArgument(x, quickBuffer), number);
        double recalled = 0.0;
        ErrorCode recalledStatus = ErrorCode::kOk;
        ASSERT_TRUE(readNumberText(number, recalled, recalledStatus)) << number;
        text.assign("v=").append(number).append(";");
        ErrorCode parsed = ErrorCode::kOk;
        (void)parseAndEvaluate(evaluationCalls(), functionPacks, pack, text, parsed);
        ASSERT_EQ(toInt(status), toInt(parsed)) << number;
        ASSERT_EQ(toInt(recalledStatus), toInt(parsed)) << number;
        if (parsed != ErrorCode::kOk) return;
        const auto expected =
            std::bit_cast<std::uint64_t>(std::get<double>(pack.symbols.find("v")->value));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value), expected) << number;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(recalled), expected) << number;
    };
    for (double x : edges) check(x);
    // Half of the samples are any bit pattern, half have the magnitudes that print without an
    // exponent and so take the exact short-literal path.
    std::uniform_int_distribution<int> exponents(-20, 50);
    for (long long i = 0; i < samples && !::testing::Test::HasFatalFailure(); ++i) {
        std::uint64_t bits = random();
        check(i % 2 == 0 ? std::bit_cast<double>(bits)
                         : std::ldexp(static_cast<double>(bits >> 11), exponents(random) - 53));
    }
}

}  // namespace
}  // namespace zuzizi
