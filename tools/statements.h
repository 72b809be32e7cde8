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
// A bare expression ("3+4") gets a generated name and prints its value alone.
struct Statement {
    std::string name;
    std::string text;
    bool bare = false;
    std::size_t line = 1;    // the 1-based line of the source the text starts on
    std::size_t column = 0;  // the 0-based index in that line where the text starts
};

// The library's text "name=text" of one statement.
std::string libraryText(const Statement& statement);

// What an evaluation left: the values of the statements it reached, and on failure its status and
// the index of the statement at fault (none when the failure belongs to no statement).
// On failure, `offset` is the library's offset in the statement's stored text (-1 when unknown)
// and `name` the name at fault (empty when none).
struct Outcome {
    std::int32_t status = 0;
    std::vector<double> values;
    std::size_t fault = kNoFault;
    std::int32_t offset = -1;
    std::string name;
    static constexpr std::size_t kNoFault = static_cast<std::size_t>(-1);
};

// Cuts a text into statements: ";" and line ends both end a statement, "#" starts a comment that
// runs to the line end, and blank statements are skipped, so a file may hold one statement a line.
// A statement without "=" is a bare expression named `barePrefix` and a number counted from
// `bareCount`, which it advances.
std::vector<Statement> splitStatements(std::string_view source, std::size_t& bareCount);
std::vector<Statement> splitStatements(std::string_view source);

// Prints the value of a statement: "name = value", or the value alone for a bare expression.
void printStatement(const Statement& statement, double value);

// The names an expression text refers to, in order, cut as the library's lexer cuts them:
// letters and "_", then an optional run of digits ("x1y" is x1 and y); "E" before anything but a
// letter is the exponent operator, and digits and "." outside a name make a number.
// `offsets` receives the index of each name in the text.
std::vector<std::string> namesIn(std::string_view text,
                                 std::vector<std::size_t>* offsets = nullptr);

// The expression of a statement: its text after the first "=", or all of it for a bare one.
std::string_view expressionOf(const Statement& statement);

// The library's statement text "text;text;..." of `statements`.
std::string joinStatements(const std::vector<Statement>& statements);

// The index of the first statement the library refuses when the statements are added one at a
// time to an empty scratch pack, or Outcome::kNoFault when each one passes alone.
std::size_t locateTextFault(const std::vector<Statement>& statements);

// Evaluates `pack`, whose statements are `statements`, through statements[last] and reads the
// values of statements[0..last]. On failure the library names the statement at fault, and
// `values` holds the values of those before it; after a stop, those of the statements before the
// one it ended in, with no statement at fault.
Outcome evaluateStatements(const std::string& pack, const std::vector<Statement>& statements,
                           std::size_t last);

// Reports a failed outcome: the status and the text of the statement at fault, if any, with the
// statement's name, the name at fault and a caret under the place of the fault.
void reportOutcome(const Outcome& outcome, const std::vector<Statement>& statements);

// Reports a fault that --check found in `statement` of the file `source` (named `sourceName`): the
// status, "FILE:LINE:COLUMN: in statement NAME, at 'NAME':", the source line and a caret under the
// column. The place comes from the library when it recorded the check's failure, and for an
// unknown name from a check of each name; otherwise only the line is given.
void reportCheckFault(std::int32_t status, const Statement& statement, std::string_view source,
                      std::string_view sourceName, const char* pack);

// Reports `status` at the library's `offset` (-1: unknown) in `statement`, naming `name`.
void reportStatementFault(std::int32_t status, const Statement& statement, std::int32_t offset,
                          std::string_view name);

}  // namespace zuzizi::calc
