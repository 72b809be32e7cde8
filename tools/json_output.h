// `zuzizi --json`: the values and the failure of a run, collected and printed as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuzizi::calc {

// From now on the values and the status reports of the run are collected for the JSON object
// instead of being printed. Standard output then goes to standard error, so that whatever else
// writes on it (the library's cycle message) stays out of the object, which alone is written on
// the original standard output.
void startJsonReport();

// Collects "name = value" when the JSON report is on; false (nothing done) when it is off.
[[nodiscard]] bool recordJsonValue(std::string_view name, double value);

// Collects the value of a bare expression, with its text, when the JSON report is on; false when
// it is off.
[[nodiscard]] bool recordJsonExpression(std::string_view text, double value);

// Collects a failure (its code, the library's text of it, the statement or declaration at fault,
// empty for none, and when known the 1-based column in it and the name at fault) when the JSON
// report is on; the first failure is kept. False when off.
[[nodiscard]] bool recordJsonFailure(std::int32_t code, std::string_view fault,
                                     std::int32_t column = -1, std::string_view name = {});

// Writes the object on standard output when the report is on:
//   {"values": {"a": 2, "b": 4.5}}
//   {"values": {"a": 2}, "expressions": [{"expression": "a+1", "value": 3}]}
//   {"values": {"a": 2}, "error": {"code": 1035, "text": "...", "statement": "b = a + q",
//    "column": 9, "name": "q"}}
// with null for a statement, column or name not known; "expressions" only when the run had bare
// expressions, in their order.
// Numbers are written in the shortest form that reads back as the same double, in any locale.
void finishJsonReport();

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);

// `value` as a JSON number (the shortest round-trip form), or null when it is not finite.
std::string jsonNumber(double value);

}  // namespace zuzizi::calc
