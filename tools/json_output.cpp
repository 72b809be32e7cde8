// `zuzizi --json`: the values and the failure of a run, collected and printed as one JSON object.
#include "json_output.h"

#include <unistd.h>
#include <zuzizi/zuzizi.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace zuzizi::calc {
namespace {

// Unset parts have marker values that finishJsonReport prints as null: an empty fault or name, and
// a negative column.
struct Failure {
    std::int32_t code = 0;
    std::string fault;
    std::int32_t column = -1;
    std::string name;
};

// The values and expressions are vectors of pairs, so they print in the order they were recorded.
struct Report {
    bool active = false;
    int output = -1;  // the original standard output, where the object goes
    std::vector<std::pair<std::string, double>> values;
    std::vector<std::pair<std::string, double>> expressions;
    std::optional<Failure> failure;
};

// Built on the first call and shared by the start, record and finish functions.
Report& report()
{
    static Report instance;
    return instance;
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is not a valid one
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8Length(std::string_view text)
{
    // The text must not be empty, as byte(0) is read before any size check; jsonString calls this
    // only with at least one byte left.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    // Leads below 0xC2 are continuation bytes or the overlong 0xC0 and 0xC1; those from 0xF5 up
    // would exceed U+10FFFF. 0xE2, for example, starts a sequence of 3.
    std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    // Four leads narrow the range of the second byte: after 0xE0 and 0xF0 a low one is overlong,
    // after 0xED a high one is a surrogate (ED A0 80 would be U+D800), and after 0xF4 a high one
    // passes U+10FFFF.
    unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

// The short escapes JSON has; every other control character is written as \u00XX.
const char* shortEscape(unsigned char c)
{
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

void appendEscaped(std::string& out, unsigned char c)
{
    if (const char* escape = shortEscape(c)) {
        out += escape;
        return;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
    out += buffer;
}

// Writes all of `text` on the descriptor, going on after a partial write or an interrupted one.
void writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // Any other error ends the writing silently, and the rest of the text is dropped.
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
                appendEscaped(out, c);
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t length = utf8Length(text.substr(i));
        if (length == 0) {
            out += "\\ufffd";
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    // Writes the shortest form that reads back as the same double, whatever the locale: 0.1 gives
    // "0.1". The longest takes 24 characters, so the buffer suffices.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "null";
    return std::string(buffer, end);
}

void startJsonReport()
{
    Report& r = report();
    r.active = true;
    // Text already buffered must leave before the descriptor changes, or it would end up on
    // standard error.
    std::fflush(stdout);
    r.output = dup(STDOUT_FILENO);
    // From here on ordinary printing goes to standard error, which leaves the original output to
    // the JSON object. If dup failed, standard output stays as it was.
    if (r.output >= 0) (void)dup2(STDERR_FILENO, STDOUT_FILENO);
}

bool recordJsonExpression(std::string_view text, double value)
{
    Report& r = report();
    // False tells the caller that no report is active and nothing was recorded.
    if (!r.active) return false;
    r.expressions.emplace_back(std::string(text), value);
    return true;
}

bool recordJsonValue(std::string_view name, double value)
{
    Report& r = report();
    if (!r.active) return false;
    r.values.emplace_back(std::string(name), value);
    return true;
}

bool recordJsonFailure(std::int32_t code, std::string_view fault, std::int32_t column,
                       std::string_view name)
{
    Report& r = report();
    if (!r.active) return false;
    // The first failure is kept; later ones are dropped but still answered with true.
    if (!r.failure) r.failure = Failure{code, std::string(fault), column, std::string(name)};
    return true;
}

void finishJsonReport()
{
    const Report& r = report();
    if (!r.active) return;
    std::string out = "{\"values\": {";
    // Empty before the first member and ", " after it, so no comma leads or trails.
    const char* separator = "";
    for (const auto& [name, value] : r.values) {
        out += separator + jsonString(name) + ": " + jsonNumber(value);
        separator = ", ";
    }
    out += "}";
    // "expressions" and "error" appear only when there is something to report, while "values" is
    // present even when empty.
    if (!r.expressions.empty()) {
        out += ", \"expressions\": [";
        separator = "";
        for (const auto& [text, value] : r.expressions) {
            out += separator + std::string("{\"expression\": ") + jsonString(text) +
                   ", \"value\": " + jsonNumber(value) + "}";
            separator = ", ";
        }
        out += "]";
    }
    if (r.failure) {
        const Failure& f = *r.failure;
        const char* text = qvGetStatusText(f.code);
        out += ", \"error\": {\"code\": " + std::to_string(f.code) +
               ", \"text\": " + jsonString(text != nullptr ? text : "") +
               ", \"statement\": " + (f.fault.empty() ? "null" : jsonString(f.fault)) +
               ", \"column\": " + (f.column < 0 ? "null" : std::to_string(f.column)) +
               ", \"name\": " + (f.name.empty() ? "null" : jsonString(f.name)) + "}";
    }
    out += "}\n";
    std::fflush(stdout);
    // Without a saved descriptor standard output was never redirected, so the object can go
    // through stdio.
    if (r.output < 0) {
        std::fputs(out.c_str(), stdout);
        return;
    }
    // Written straight to the saved descriptor, because stdout now leads to standard error.
    writeAll(r.output, out);
}

}  // namespace zuzizi::calc
