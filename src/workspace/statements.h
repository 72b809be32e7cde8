// Statements of a pack: statement text into statements, single-statement edits, host operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "workspace/names.h"
#include "workspace/pack.h"

namespace zuzizi {

// --- Records -------------------------------------------------------------------------------------

// The statement of `pack` named exactly `name` (names are unique in a pack), or nullptr.
[[nodiscard]] Expression* findExpression(Pack& pack, std::string_view name) noexcept;

// The statement at 1-based `position`, or nullptr.
[[nodiscard]] Expression* statementAt(Pack& pack, std::size_t position) noexcept;

// Writes "name=text;" for the statements of `pack` from the first through the first one named
// `target` into `buffer`, replacing its content, or fails with kStatementNotFound. Throws only
// std::bad_alloc.
[[nodiscard]] bool buildStatementText(const Pack& pack, std::string_view target,
                                      std::string& buffer, ErrorCode& status);

// Replaces the statement's text by a private copy of `text`, with a new revision and no known
// number; kOutOfMemory leaves it unchanged.
[[nodiscard]] bool setExpressionText(Expression& statement, std::string_view text,
                                     ErrorCode& status) noexcept;

// The checks of addExpression, in its order, for a pack in which `nameTaken` tells whether a
// statement of that name already exists. Lets a caller that indexes the names itself stage many
// statements without a scan of the pack for each.
[[nodiscard]] bool checkNewStatement(const PackList& functionPacks, std::string_view name,
                                     std::string_view text, bool nameTaken,
                                     ErrorCode& status) noexcept;

// Appends the statement `name=text` with value 0 to `pack` and returns it. Checks in this order:
// the name rule (768, 17, 18, 16); a name of a user function or constant in `functionPacks`
// (kUserFunctionName); a name the pack already has (kDuplicateName); the right-hand side
// (770, 18, 771, 782, see validateExpressionText); then kOutOfMemory. Nothing is appended on
// failure.
[[nodiscard]] Expression* addExpression(Pack& pack, const PackList& functionPacks,
                                        std::string_view name, std::string_view text,
                                        ErrorCode& status) noexcept;

// Unlinks the statement named `name` and releases it; a variable of that name leaves the pack with
// it (FunctionPacks::dropVariable). False when the pack has no such statement.
bool deleteExpression(Pack& pack, const FunctionPacks& functionPacks,
                      std::string_view name) noexcept;

// Deletes every statement of `pack` as deleteExpression does, head first.
void deleteAllExpressions(Pack& pack, const FunctionPacks& functionPacks) noexcept;

// --- Text rules -----------------------------------------------------------------------------

// The rule for a right-hand side or function body, first failure wins: empty (kEmptyExpression);
// a character other than an ASCII letter or digit and . % = - + * / \ ^ ; ( ) , _ ' ! $
// (kForbiddenCharacter); unequal counts of "(" and ")" (kUnbalancedParentheses); "()" anywhere
// (kEmptyParentheses).
[[nodiscard]] bool validateExpressionText(std::string_view text, ErrorCode& status) noexcept;

// Removes each "+" that directly follows the exponent operator "E", as the lexer reads it: an "E"
// that starts a token (it does not continue a name's letters) and is not followed by a letter.
// Blanks between them do not count. A "+" is kept when a letter follows it, since removing it would
// join the "E" and that letter into a name. So "2E+3" becomes "2E3" and "E+5" becomes "E5", while
// "PRICE+1", "xE+3" and "2E+x" keep their "+". There is no unary plus: this is what lets formatted
// numbers such as "1E+20" be read back.
void dropPlusAfterE(std::string& text) noexcept;

// Removes every space, tab and line feed; other blanks (a carriage return) stay and are refused as
// forbidden characters later.
void stripBlanks(std::string& text) noexcept;

// The shape of a normalised statement text: empty (kEmptyText); no "=" (kMissingEquals); "=" and
// ";" not alternating as name=text;name=text with an optional final ";" (kMisplacedSeparator).
[[nodiscard]] bool checkStatementShape(std::string_view text, ErrorCode& status) noexcept;

// Cuts a normalised, well-shaped text at its ";" and "=" and appends every statement to `pack` with
// addExpression, in text order; the first failure is the result, and the statements this call
// appended are removed again, so `pack` is as it was.
[[nodiscard]] bool splitStatements(Pack& pack, const PackList& functionPacks, std::string_view text,
                                   ErrorCode& status) noexcept;

// The whole pipeline from host text into `pack` (normally a scratch pack): empty text (kEmptyText);
// dropPlusAfterE and stripBlanks on a private copy; checkStatementShape; splitStatements. Any
// failure, kOutOfMemory included, leaves `pack` as it was.
[[nodiscard]] bool parseStatementText(Pack& pack, const PackList& functionPacks,
                                      std::string_view text, ErrorCode& status) noexcept;

// --- Host operations on the packs of a workspace ------------------------------------------------
// Each first finds its pack among `workspace.packs` (kPackNotFound). A failure leaves the
// workspace as it was.

// Parses `text` aside and appends its statements after the pack's own. Fails with the codes of
// parseStatementText, kNameInBothPacks for a name the pack already has, or the status of the
// rebuild (appendPack). Afterwards every statement's value is 0 and the pack has no variables.
[[nodiscard]] bool addStatements(Workspace& workspace, std::int32_t packHandle,
                                 std::string_view packName, std::string_view text,
                                 ErrorCode& status) noexcept;

// Parses `text` aside and replaces the texts of the pack's statements of those names, in place.
// Fails with the codes of parseStatementText, kStatementNotFound for a name the pack lacks, or the
// status of the rebuild. Every statement's value becomes 0; the symbol table stays as it was.
[[nodiscard]] bool replaceStatements(Workspace& workspace, std::int32_t packHandle,
                                     std::string_view packName, std::string_view text,
                                     ErrorCode& status) noexcept;

// Makes `value`, formatted as formatNumber writes it, the text of the statement `name`. Fails with
// kStatementNotFound, then with kMinusInfinity, kPlusInfinity or kNotANumber for a value that is
// not finite (no such text could be read back), or kOutOfMemory. The statement's value and the
// symbol table are not touched.
[[nodiscard]] bool setStatementNumber(Workspace& workspace, std::int32_t packHandle,
                                      std::string_view packName, std::string_view name,
                                      double value, ErrorCode& status) noexcept;

// Sets the value of the statement `name` and of its variable in the pack's symbol table (inserted
// as a VAR when absent), so that the next evaluation starts from it. Fails with kStatementNotFound,
// kUserFunctionName when the pack's symbol of that name is a user function or constant, or
// kOutOfMemory. The text is not touched.
[[nodiscard]] bool setInitialValue(Workspace& workspace, std::int32_t packHandle,
                                   std::string_view packName, std::string_view name, double value,
                                   ErrorCode& status) noexcept;

// Deletes the statement `name` with its variable; kStatementNotFound when absent.
[[nodiscard]] bool deleteStatement(Workspace& workspace, std::int32_t packHandle,
                                   std::string_view packName, std::string_view name,
                                   ErrorCode& status) noexcept;

// Deletes every statement of the pack with its variable.
[[nodiscard]] bool deleteAllStatements(Workspace& workspace, std::int32_t packHandle,
                                       std::string_view packName, ErrorCode& status) noexcept;

// Writes the value of the statement `name` to `*value`; kStatementNotFound when absent. A null
// `value` is never written: the result is then that of the lookups alone.
[[nodiscard]] bool readValue(Workspace& workspace, std::int32_t packHandle,
                             std::string_view packName, std::string_view name, double* value,
                             ErrorCode& status) noexcept;

}  // namespace zuzizi
