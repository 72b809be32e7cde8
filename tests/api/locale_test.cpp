// Numbers and names through the public interface under decimal-comma host locales: every text the
// library writes or reads, and every value it computes from text, is the same as in the C locale,
// with the locale set for the whole process (the worker evaluates under it) or only for the
// calling thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "api/evaluation_reports.h"
#include "support/locale_scope.h"
#include "zuzizi/zuzizi.h"

namespace {

using zuzizi::LocaleParameter;
using zuzizi::LocaleScope;

// A value as its exact bits, so that -0, NaN and the last digit all count.
std::string bits(double value)
{
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, std::bit_cast<std::uint64_t>(value), 16);
    return std::string(text, written.ptr);
}

std::string line(const char* label, int32_t status, const std::string& result)
{
    return std::string(label) + ": " + std::to_string(status) + " " + result;
}

const double kValues[] = {0.1,  1.0 / 3.0, 1e20,   1e-5,   -2.5, 1.5e-7, 123456789012345678.0,
                          -0.0, 0.5,       2.5e-300, 1e15, std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min()};

std::string constantBody()
{
    char head[QV_SLOT_SIZE] = {};
    char body[64] = {};
    char* bodies[] = {body};
    EXPECT_EQ(qvGetUserConstants(head, bodies), 0);
    return body;
}

double valueOf(const char* statement)
{
    double value = std::nan("");
    EXPECT_EQ(qvGetValue(0, "P", statement, &value), 0) << statement;
    return value;
}

// Everything the interface does with number texts, and the name checks a locale's character
// classes could change, as one line per result.
std::vector<std::string> transcript()
{
    std::vector<std::string> lines;
    EXPECT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(qvDeleteAllFunctions(), 0);
    EXPECT_EQ(qvDeleteAllConstants(), 0);

    // Values written as text: constant bodies and statement texts read back by the parser.
    EXPECT_EQ(qvDeclareConstant("c=0"), 0);
    EXPECT_EQ(qvDeclarePack(0, "P"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "s=0;t=s"), 0);
    for (double value : kValues) {
        const int32_t set = qvSetConstant("c", value);
        lines.push_back(line("constant body", set, constantBody()));
        const int32_t cte = qvSetExpressionCte(0, "P", "s", value);
        const int32_t evaluated = evaluateAndWait("P", "t");
        lines.push_back(
            line("statement number", cte, std::to_string(evaluated) + " " + bits(valueOf("t"))));
    }

    // Literals, the exponent operator and values passed to user functions as text.
    EXPECT_EQ(qvDeclareFunction("f(x,y)=x+y*0"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "a=0.5;b=2.5E3;c1=1.25E-3;d=0.333333333333333;e=.75;"
                                      "g=1.79769313486232E308"),
              0);
    lines.push_back(line("literals", evaluateAndWait("P", "e"), ""));
    for (const char* name : {"a", "b", "c1", "d"}) {
        lines.push_back(line(name, 0, bits(valueOf(name))));
    }
    lines.push_back(line("literal .75", 0, bits(valueOf("e"))));
    lines.push_back(line("literal past the largest", evaluateAndWait("P", "g"), ""));
    EXPECT_EQ(qvDeleteAllExpressions(0, "P"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "u=f(1/3,2);v=f(-2/3,1);w=f(1E20/3,0);z=sin(30)+Ei(1)"), 0);
    lines.push_back(line("arguments", evaluateAndWait("P", "z"), ""));
    for (const char* name : {"u", "v", "w", "z"}) {
        lines.push_back(line(name, 0, bits(valueOf(name))));
    }

    // Numerals: lower-case digits, blanks, and letters the Turkish casing treats differently.
    struct Numeral {
        const char* input;
        int32_t inputBase;
        int32_t outputBase;
    };
    const Numeral numerals[] = {{"ff", 16, 10},     {"-1", 10, 16}, {" 1 0 ", 2, 10},
                                {"i", 16, 10},      {"I", 16, 10},  {"\xC4\xB1", 16, 10},
                                {"abcdef", 16, 2}, {"\xE9", 16, 10}};
    for (const Numeral& n : numerals) {
        char output[65] = "unwritten";
        const int32_t status = qvBaseNumConvers(n.input, n.inputBase, output, n.outputBase, 32);
        lines.push_back(line("base", status, output));
        char gray[33] = "unwritten";
        const int32_t grayStatus = qvGrayConversion(n.input, gray, n.inputBase, 0);
        lines.push_back(line("gray", grayStatus, gray));
    }

    // Names with bytes that Latin-1 counts as letters, and upper/lower-case 'i' names.
    lines.push_back(line("pack name", qvDeclarePack(0, "caf\xE9"), ""));
    lines.push_back(line("statement name", qvAddExpression(0, "P", "\xE9t\xE9=1"), ""));
    lines.push_back(line("function name", qvDeclareFunction("\xC4\xB1(x)=x"), ""));
    lines.push_back(line("parameter name", qvDeclareFunction("h(\xDF)=1"), ""));
    EXPECT_EQ(qvDeleteAllExpressions(0, "P"), 0);
    lines.push_back(line("dotted names", qvAddExpression(0, "P", "i=1;I=2;iI=i+I"), ""));
    const int32_t dotted = evaluateAndWait("P", "iI");
    lines.push_back(line("dotted evaluation", dotted, bits(valueOf("iI"))));
    lines.push_back(line("built-in in capitals", qvAddExpression(0, "P", "k=SIN(1)"), ""));
    lines.push_back(line("built-in evaluation", evaluateAndWait("P", "k"), ""));
    if (std::getenv("ZUZIZI_SHOW_TRANSCRIPT") != nullptr) {
        for (const std::string& text : lines) std::printf("%s\n", text.c_str());
    }

    EXPECT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(qvDeleteAllFunctions(), 0);
    EXPECT_EQ(qvDeleteAllConstants(), 0);
    return lines;
}

void expectSameLines(const std::vector<std::string>& seen, const std::vector<std::string>& expected)
{
    ASSERT_EQ(seen.size(), expected.size());
    int differences = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] != expected[i]) {
            ++differences;
            ADD_FAILURE() << "\"" << seen[i] << "\" instead of \"" << expected[i] << "\"";
        }
    }
    EXPECT_EQ(differences, 0);
}

// The C locale's transcript, with the points that pin it down: the shortest texts, the number
// literals read exactly, and every non-ASCII name refused.
TEST(Locale, TranscriptInTheCLocale)
{
    const std::vector<std::string> lines = transcript();
    const std::vector<std::string> spotChecks = {
        "constant body: 0 0.1",
        "constant body: 0 1E20",
        "constant body: 0 1E-05",
        "constant body: 0 -0",
        "constant body: 0 1.79769313486232E308",
        "a: 0 3fe0000000000000",  // 0.5
        "b: 0 40a3880000000000",  // 2500
        "base: 0 255",
        "base: 1361 unwritten",
        "pack name: 18 ",
        "statement name: 18 ",
        "function name: 18 ",
        "parameter name: 18 ",
        "built-in evaluation: 1035 ",
        "literal .75: 0 3fe8000000000000",
        "u: 0 3fd555555555554f",  // 0.333333333333333, the 15-digit argument text
        "gray: 0 80",             // Gray code of ff
    };
    for (const std::string& check : spotChecks) {
        SCOPED_TRACE(check);
        EXPECT_NE(std::find(lines.begin(), lines.end(), check), lines.end());
    }
}

class LocaleTranscript : public ::testing::TestWithParam<LocaleParameter> {};

TEST_P(LocaleTranscript, EqualsTheCLocaleTranscript)
{
    const std::vector<std::string> reference = transcript();
    LocaleScope scope(GetParam());
    QV_ENTER_LOCALE_OR_SKIP(scope, GetParam());
    expectSameLines(transcript(), reference);
}

INSTANTIATE_TEST_SUITE_P(HostLocales, LocaleTranscript,
                         ::testing::ValuesIn(zuzizi::allHostLocales()), zuzizi::localeTestName);

}  // namespace
