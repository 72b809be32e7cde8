// Text helpers of the calculator: value formatting, number reading, status reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuzizi::calc {

// The calculator's exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `value` as "%.15G" writes it in the C locale ("4.5", "1E+20", "-0"), whatever the locale.
std::string formatValue(double value);

// `value` with at most `digits` significant digits, shortest form ("0.3", "1E-05"); for labels.
std::string formatShort(double value, int digits);

// Reads a whole decimal integer or floating-point number; false when anything is left over.
[[nodiscard]] bool parseInteger(std::string_view text, std::int32_t& value);
[[nodiscard]] bool parseNumber(std::string_view text, double& value);

// `text` without its leading and trailing blanks (space, tab, carriage return, line feed).
std::string_view trimBlanks(std::string_view text);

// `text` with every space and tab removed, as the library reads names.
std::string withoutBlanks(std::string_view text);

// Writes "error <code>: <status text>" on standard error and, when `fault` is not empty, the
// statement or declaration at fault on the next line; with --json, records them for the object.
void reportStatus(std::int32_t code, std::string_view fault);

// Writes "zuzizi: <message>" on standard error.
void reportProblem(std::string_view message);

// Writes "zuzizi: <message>" and a pointer to --help on standard error.
void reportUsage(std::string_view message);

// Prints "name = value" on standard output; with --json, records it for the object.
void printValue(std::string_view name, double value);

}  // namespace zuzizi::calc
