// The workspace text: its version line, its line keywords, and exact number text.
//
// Every line is a keyword and fields separated by one space; a statement text or function body,
// which never holds a blank, is the last field. Numbers are written so that reading them back gives
// the same bits: the shortest decimal text that rounds to the double (std::to_chars), "inf" and
// "-inf", and a NaN as "nan" or "-nan" followed by its 64 bits in 16 hexadecimal digits, so that
// its payload is kept. Neither direction looks at the locale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zuzizi {

// The first line of every workspace text of this version.
inline constexpr std::string_view kSnapshotHeader = "zuzizi-workspace 1";

// The keyword of each line after the first, in the order the lines must come.
inline constexpr std::string_view kAngleLine = "angle";
inline constexpr std::string_view kDerivativeLine = "derivative";
inline constexpr std::string_view kIntegrationLine = "integration";
inline constexpr std::string_view kHostLine = "host";
inline constexpr std::string_view kFunctionLine = "function";
inline constexpr std::string_view kConstantLine = "constant";
inline constexpr std::string_view kPackLine = "pack";
inline constexpr std::string_view kStatementLine = "statement";
inline constexpr std::string_view kVariableLine = "variable";
inline constexpr std::string_view kHiddenLine = "hidden";
inline constexpr std::string_view kEndLine = "end";

// Room for the longest number text: "-nan" and 16 digits, or 24 characters of to_chars.
using ExactBuffer = std::array<char, 32>;

// Writes `value` so that readExactNumber gives back its bits; the view points into `buffer`.
[[nodiscard]] std::string_view writeExactNumber(double value, ExactBuffer& buffer) noexcept;

// Appends the text of writeExactNumber to `out`. Throws std::bad_alloc and then leaves `out` as
// it was.
void appendExactNumber(std::string& out, double value);

// Reads the whole of `text` as writeExactNumber writes numbers; false for anything else, also for
// another spelling of the same value ("1.0", "+1", "1e0" for "1"), so that one value has one text.
[[nodiscard]] bool readExactNumber(std::string_view text, double& value) noexcept;

// Reads the whole of `text` as a decimal 32-bit integer without "+" or leading zeros; false
// otherwise, so that one number has one text.
[[nodiscard]] bool readExactInteger(std::string_view text, std::int32_t& value) noexcept;

// Cuts the first field (up to a space, or all) off `rest` and returns it; `rest` keeps what
// follows the space. False when the field is empty.
[[nodiscard]] bool nextField(std::string_view& rest, std::string_view& field) noexcept;

}  // namespace zuzizi
