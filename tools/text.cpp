// Text helpers of the calculator: value formatting, number reading, status reports.
#include "text.h"

#include <zuzizi/zuzizi.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "json_output.h"

namespace zuzizi::calc {
namespace {

// Converts numbers to and from text independently of the locale, and sends the calculator's
// results and errors to their streams. Both value formatters go through formatGeneral, and both
// number readers store their result only once the whole text has been consumed. reportStatus and
// printValue offer what they have to the JSON recorder first and print only when it declines,
// while reportProblem and reportUsage write straight to standard error.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// std::to_chars in general form is "%.*g" in the C locale; "%G" only differs by its capitals.
std::string formatGeneral(double value, int digits)
{
    // A text takes at most `digits` + 7 characters (sign, point, "e-308"), so 15 digits need 22 of
    // the 64; `digits` must stay at 57 or less.
    char buffer[64];
    std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    std::string text(buffer, written.ptr);
    // Raises the exponent's letter and the words alike: "1e+20" becomes "1E+20" and "inf" becomes
    // "INF".
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

std::string formatValue(double value)
{
    return formatGeneral(value, 15);
}

std::string formatShort(double value, int digits)
{
    return formatGeneral(value, digits);
}

bool parseInteger(std::string_view text, std::int32_t& value)
{
    std::int32_t parsed = 0;
    const char* end = text.data() + text.size();
    std::from_chars_result read = std::from_chars(text.data(), end, parsed);
    // "12x" stops before the end and 3000000000 is out of range; both fail and leave `value`
    // untouched. A leading blank or plus sign fails too.
    if (text.empty() || read.ec != std::errc() || read.ptr != end) return false;
    value = parsed;
    return true;
}

bool parseNumber(std::string_view text, double& value)
{
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    std::from_chars_result read = std::from_chars(text.data(), end, parsed);
    if (text.empty() || read.ec != std::errc() || read.ptr != end) return false;
    value = parsed;
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string withoutBlanks(std::string_view text)
{
    std::string kept;
    for (char c : text) {
        // Carriage returns and line feeds stay, unlike in trimBlanks.
        if (c != ' ' && c != '\t') kept.push_back(c);
    }
    return kept;
}

void reportStatus(std::int32_t code, std::string_view fault)
{
    if (recordJsonFailure(code, fault)) return;
    const char* text = qvGetStatusText(code);
    // Standard output may be buffered, so flushing it first keeps earlier results ahead of the
    // error when both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "error %d: %s\n", static_cast<int>(code), text != nullptr ? text : "");
    if (!fault.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(fault.size()), fault.data());
    }
}

void reportProblem(std::string_view message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "zuzizi: %.*s\n", static_cast<int>(message.size()), message.data());
}

void reportUsage(std::string_view message)
{
    reportProblem(message);
    std::fputs("Try 'zuzizi --help' for more information.\n", stderr);
}

void printValue(std::string_view name, double value)
{
    if (recordJsonValue(name, value)) return;
    std::string text = formatValue(value);
    std::printf("%.*s = %s\n", static_cast<int>(name.size()), name.data(), text.c_str());
}

}  // namespace zuzizi::calc
