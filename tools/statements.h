// Statement texts as the calculator reads them, and the pack operations built on the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuzizi::calc {

// One statement "name = expression": its text as written (blanks kept at the ends trimmed) and
// its name, the text before the first "=" without blanks.
struct Statement {
    std::string name;
    std::string text;
};

// What an evaluation left: the values of the statements it reached, and on failure its status and
// the index of the statement at fault (none when the failure belongs to no statement).
struct Outcome {
    std::int32_t status = 0;
    std::vector<double> values;
    std::size_t fault = kNoFault;
    static constexpr std::size_t kNoFault = static_cast<std::size_t>(-1);
};

// Cuts a text into statements: ";" and line ends both end a statement, and blank statements are
// skipped, so a file may hold one statement a line.
std::vector<Statement> splitStatements(std::string_view source);

// The library's statement text "text;text;..." of `statements`.
std::string joinStatements(const std::vector<Statement>& statements);

// The index of the first statement the library refuses when the statements are added one at a
// time to an empty scratch pack, or Outcome::kNoFault when each one passes alone.
std::size_t locateTextFault(const std::vector<Statement>& statements);

// Evaluates `pack`, whose statements are `statements`, through statements[last] and reads the
// values of statements[0..last]. On failure the statement at fault is found by evaluating up to
// earlier statements (a binary search), and `values` holds the values of those before it.
Outcome evaluateStatements(const std::string& pack, const std::vector<Statement>& statements,
                           std::size_t last);

// Reports a failed outcome: the status and the text of the statement at fault, if any.
void reportOutcome(const Outcome& outcome, const std::vector<Statement>& statements);

}  // namespace zuzizi::calc
