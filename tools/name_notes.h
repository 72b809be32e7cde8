// What the calculator adds to the library's reports about names: the argument count of a function
// called with a wrong one, and statement names that expressions read as several names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "statements.h"

namespace zuzizi::calc {

// " (g takes 1 argument)" when `status` is a syntax error of a call with a wrong number of
// arguments (1321 or 1038) and the library names the function `name`; "" otherwise.
std::string argumentCountNote(std::int32_t status, std::string_view name);

// Warns on standard error of each statement of `statements` whose name expressions would read as
// several names ("x1y" reads as x1 times y), as qvCheckExpression finds it in `pack`. The check
// replaces qvGetFailure's record: call it before an evaluation, not between one and its report.
void warnOfSplitNames(const char* pack, const std::vector<Statement>& statements);

// Prints the warning of the check just made, if it has one.
void warnOfCheckedName();

}  // namespace zuzizi::calc
