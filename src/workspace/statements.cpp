// Statements of a pack: the name rule, statement text into statements, and single-statement edits.
#include "workspace/statements.h"

#include <cmath>
#include <iterator>
#include <list>
#include <new>
#include <utility>

#include "workspace/number_text.h"
#include "workspace/pack_transfer.h"
#include "workspace/packs.h"
#include "workspace/symbol_table.h"

namespace zuzizi {
namespace {

// Character classes by explicit ASCII ranges: the host's locale must not change what a name is.
constexpr bool isLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}
constexpr bool isNameStart(char c) noexcept
{
    return isLetter(c) || c == '_';
}
constexpr bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Blanks are not listed, so text must go through stripBlanks before it is validated. "=" and ";"
// are listed, and splitStatements consumes them before an expression is checked.
constexpr std::string_view kOperatorCharacters = ".%=-+*/\\^;(),_'!$";

// Bytes outside ASCII match none of the ranges and are therefore refused.
constexpr bool isExpressionCharacter(char c) noexcept
{
    return isLetter(c) || isDigit(c) || kOperatorCharacters.find(c) != std::string_view::npos;
}

// The first non-blank character at or after `from`, or NUL at the end.
char nextNonBlank(std::string_view text, std::size_t from) noexcept
{
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!isBlank(text[i])) return text[i];
    }
    // NUL is no letter, so an "E" at the very end of the text counts as followed by no letter.
    return '\0';
}

// Where the lexer stands after a character: between tokens, inside a name's letters, inside a
// name's final digits, or inside a number.
enum class ScanState { kBetween, kNameLetters, kNameDigits, kNumber };

// Unlinks the statement and its variable. Only a VAR symbol is the statement's own.
void eraseStatement(Pack& pack, const FunctionPacks& functionPacks,
                    StatementList::iterator statement) noexcept
{
    // The variable goes first because the lookup needs the statement's name, which is destroyed
    // with the node below. Symbols of other kinds stay in the table.
    Symbol* symbol = pack.symbols.find(statement->name);
    if (symbol != nullptr && symbol->kind == TokenKind::VAR) {
        functionPacks.dropVariable(pack, *symbol);
    }
    pack.expressions.erase(statement);
}

// Finds the pack and hands it to the operation, which must set `status` itself on both outcomes.
// As the function is noexcept, an exception that leaves the operation ends the program.
template <class Operation>
bool onHostPack(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                ErrorCode& status, Operation&& operation) noexcept
{
    // Only the host packs are searched, so these operations cannot reach the pack of a user
    // function.
    Pack* pack = findPack(workspace.packs, packHandle, packName);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    return operation(*pack);
}

// A missing pack is reported before a missing statement. The reference given to the operation is
// valid only until that statement is erased.
template <class Operation>
bool onStatement(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                 std::string_view name, ErrorCode& status, Operation&& operation) noexcept
{
    return onHostPack(workspace, packHandle, packName, status, [&](Pack& pack) {
        Expression* statement = findExpression(pack, name);
        if (statement == nullptr) {
            status = ErrorCode::kStatementNotFound;
            return false;
        }
        return operation(pack, *statement);
    });
}

// Parses the host's text into a scratch pack that carries the workspace's user symbols.
bool stageText(const Workspace& workspace, std::string_view text, Pack& scratch,
               ErrorCode& status) noexcept
{
    // The text is parsed away from the target pack, so an error in its last statement leaves the
    // target untouched. The scratch pack starts without statements, so parsing finds only names
    // repeated within the text; a clash with the target is left to the transfer that follows.
    return makeScratchPack(scratch, PackKind::kHost, status) &&
           parseStatementText(scratch, workspace.functionPacks, text, status);
}

bool succeed(ErrorCode& status) noexcept
{
    status = ErrorCode::kOk;
    return true;
}

bool fail(ErrorCode& status, ErrorCode code) noexcept
{
    status = code;
    return false;
}

}  // namespace

// --- Records -------------------------------------------------------------------------------------

Expression* findExpression(Pack& pack, std::string_view name) noexcept
{
    auto statement = pack.expressions.find(name);
    return statement == pack.expressions.end() ? nullptr : &*statement;
}

// Positions count from 1, so 0 and anything past the size give null. The list is walked from its
// start, at a cost that grows with the position.
Expression* statementAt(Pack& pack, std::size_t position) noexcept
{
    if (position == 0 || position > pack.expressions.size()) return nullptr;
    auto statement = pack.expressions.begin();
    std::advance(statement, position - 1);
    return &*statement;
}

bool buildStatementText(const Pack& pack, std::string_view target, std::string& buffer,
                        ErrorCode& status)
{
    // The first pass finds the target and measures the result, so that `buffer` stays unchanged
    // when the target is missing and is reserved just once. With a=1, b=a+2 and c=3, target b
    // gives "a=1;b=a+2;": 4 + 6 = 10 characters, the 2 added each time being "=" and ";".
    std::size_t length = 0;
    auto last = pack.expressions.begin();
    for (; last != pack.expressions.end(); ++last) {
        length += last->name.size() + last->text.size() + 2;
        if (last->name == target) break;
    }
    if (last == pack.expressions.end()) {
        status = ErrorCode::kStatementNotFound;
        return false;
    }
    buffer.clear();
    buffer.reserve(length);
    // The loop needs no end test, because the first pass has shown that `last` is a real
    // statement.
    for (auto statement = pack.expressions.begin();; ++statement) {
        buffer.append(statement->name).append(1, '=').append(statement->text).append(1, ';');
        if (statement == last) break;
    }
    status = ErrorCode::kOk;
    return true;
}

// The text is stored without validation; callers must pass one that already keeps the text rules.
bool setExpressionText(Expression& statement, std::string_view text, ErrorCode& status) noexcept
{
    try {
        statement.text.assign(text);
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    // Set only after the assignment has succeeded, so a failed allocation leaves the old text with
    // its old revision and its known number.
    statement.revision = newRevision();
    // The remembered number belonged to the old text. A caller that knows the new one, such as
    // setStatementNumber, must fill it in after this call.
    statement.numberKnown = false;
    return succeed(status);
}

bool checkNewStatement(const PackList& functionPacks, std::string_view name, std::string_view text,
                       bool nameTaken, ErrorCode& status) noexcept
{
    // The order of the checks decides which code is reported when several rules are broken: the
    // name's form, then a function of that name, then a duplicate, and the text last.
    if (!validateName(name, status)) return false;
    if (findPack(functionPacks, 0, name) != nullptr) {
        return fail(status, ErrorCode::kUserFunctionName);
    }
    if (nameTaken) return fail(status, ErrorCode::kDuplicateName);
    return validateExpressionText(text, status);
}

Expression* addExpression(Pack& pack, const PackList& functionPacks, std::string_view name,
                          std::string_view text, ErrorCode& status) noexcept
{
    // Only this pack is searched, so two packs may each have a statement of the same name.
    bool nameTaken = pack.expressions.find(name) != pack.expressions.end();
    if (!checkNewStatement(functionPacks, name, text, nameTaken, status)) return nullptr;
    Expression* added = nullptr;
    try {
        // The value starts at 0.0 and no symbol is entered here, which lets splitStatements undo
        // an addition by removing the statement alone.
        added = &pack.expressions.push_back(Expression{std::string(name), std::string(text), 0.0});
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return nullptr;
    }
    status = ErrorCode::kOk;
    return added;
}

// A missing name gives false without a status, so the caller has to choose the error code.
bool deleteExpression(Pack& pack, const FunctionPacks& functionPacks,
                      std::string_view name) noexcept
{
    auto statement = pack.expressions.find(name);
    if (statement == pack.expressions.end()) return false;
    eraseStatement(pack, functionPacks, statement);
    return true;
}

// Statements are erased one at a time instead of clearing the list, because each VAR symbol has to
// be dropped through `functionPacks` as well.
void deleteAllExpressions(Pack& pack, const FunctionPacks& functionPacks) noexcept
{
    while (!pack.expressions.empty()) eraseStatement(pack, functionPacks, pack.expressions.begin());
}

// --- Text rules -----------------------------------------------------------------------------

bool validateExpressionText(std::string_view text, ErrorCode& status) noexcept
{
    // The first rule broken decides the code. A forbidden character is met during the scan, so it
    // is reported ahead of unbalanced parentheses even when it stands after them.
    if (text.empty()) return fail(status, ErrorCode::kEmptyExpression);
    std::size_t opening = 0;
    std::size_t closing = 0;
    for (char c : text) {
        if (!isExpressionCharacter(c)) return fail(status, ErrorCode::kForbiddenCharacter);
        opening += c == '(' ? 1 : 0;
        closing += c == ')' ? 1 : 0;
    }
    // Only the counts are compared: ")(" passes here and is left to the grammar.
    if (opening != closing) return fail(status, ErrorCode::kUnbalancedParentheses);
    // Looking for the two characters side by side is enough: a blank between them has already been
    // refused as a forbidden character.
    if (text.find("()") != std::string_view::npos) {
        return fail(status, ErrorCode::kEmptyParentheses);
    }
    return succeed(status);
}

// Follows the lexer's reading of the text with blanks skipped: a name is letters and underscores
// followed by an optional run of digits, a number is a run of digits and points, and an "E" that
// starts a token and is not followed by a letter is the exponent operator.
void dropPlusAfterE(std::string& text) noexcept
{
    // "a=1E+5" becomes "a=1E5", but the plus in "RATE+1" stays, since that E continues a name.
    ScanState state = ScanState::kBetween;
    bool afterExponent = false;
    // `kept` never passes `i`, so the text is compacted in place without allocating.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (isBlank(c)) {
            // A blank changes neither the state nor the exponent flag, so "1 E + 5" is read like
            // "1E+5", as it will be once the blanks are stripped.
            text[kept++] = c;
            continue;
        }
        // The plus is kept before a letter: without it "2E+x" would become "2Ex", where the E is
        // followed by a letter and no longer reads as the exponent operator.
        if (c == '+' && afterExponent && !isLetter(nextNonBlank(text, i + 1))) {
            // Clearing the flag lets one plus go at most, so "1E++5" becomes "1E+5".
            afterExponent = false;
            continue;
        }
        afterExponent = false;
        if (state == ScanState::kNameLetters && isNameStart(c)) {
            // the letters of a name go on, an "E" among them included
        } else if ((state == ScanState::kNameLetters || state == ScanState::kNameDigits) &&
                   isDigit(c)) {
            // Once the digits of a name have begun, a letter no longer continues it. In "x2E+1"
            // the E therefore starts a token and is taken as the exponent operator.
            state = ScanState::kNameDigits;
        } else if (state == ScanState::kNumber && (isDigit(c) || c == '.')) {
            // the number goes on
        } else if (isDigit(c) || c == '.') {
            state = ScanState::kNumber;
        } else if (c == 'E' && !isLetter(nextNonBlank(text, i + 1))) {
            // The operator is a token of its own, so the digits after it start a new number.
            state = ScanState::kBetween;
            afterExponent = true;
        } else {
            state = isNameStart(c) ? ScanState::kNameLetters : ScanState::kBetween;
        }
        text[kept++] = c;
    }
    text.resize(kept);
}

// Blanks vanish wherever they stand, so "a b=1" names the statement "ab". A carriage return is not
// a blank here and stays in the text.
void stripBlanks(std::string& text) noexcept
{
    std::erase_if(text, isBlank);
}

bool checkStatementShape(std::string_view text, ErrorCode& status) noexcept
{
    // Text made of blanks alone gets past the first check in parseStatementText and is caught
    // here, after stripping.
    if (text.empty()) return fail(status, ErrorCode::kEmptyText);
    std::size_t equals = 0;
    std::size_t separators = 0;
    for (char c : text) {
        equals += c == '=' ? 1 : 0;
        separators += c == ';' ? 1 : 0;
    }
    if (equals == 0) return fail(status, ErrorCode::kMissingEquals);
    // The last statement may leave out its ";", so there may be one more "=" than ";": both
    // "a=1;b=2" and "a=1;b=2;" pass.
    if (equals < separators || equals > separators + 1) {
        return fail(status, ErrorCode::kMisplacedSeparator);
    }
    // "=" opens a statement and ";" closes it: the running balance must stay 0 or 1.
    int balance = 0;
    // Counts alone would accept "a=b=1;;", with two of each; the balance reaches 2 at the second
    // "=" and refuses it.
    for (char c : text) {
        balance += c == '=' ? 1 : (c == ';' ? -1 : 0);
        if (balance < 0 || balance > 1) return fail(status, ErrorCode::kMisplacedSeparator);
    }
    return succeed(status);
}

// Expects text that checkStatementShape has accepted, since it does not itself look for a second
// "=" within a statement. It adds all the statements or none.
bool splitStatements(Pack& pack, const PackList& functionPacks, std::string_view text,
                     ErrorCode& status) noexcept
{
    // Everything beyond this count was added by this call, so undoing it from the back leaves
    // earlier statements as they were.
    std::size_t countBefore = pack.expressions.size();
    auto undo = [&]() noexcept {
        while (pack.expressions.size() > countBefore) pack.expressions.pop_back();
        return false;
    };
    try {
        std::string name;
        std::string right;
        bool readingName = true;
        // One step past the end stands for the terminator, which flushes a final statement.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            bool atEnd = i == text.size();
            char c = atEnd ? '\0' : text[i];
            if (!atEnd && c == '=') {
                readingName = false;
            } else if (atEnd || c == ';') {
                // After "a=1;" nothing is pending at the end, so no empty statement is added.
                // After "a=1;b" the name is pending, and its empty right side then fails the
                // expression check.
                bool pending = !(atEnd && readingName && name.empty() && right.empty());
                if ((!atEnd && !readingName) || (atEnd && pending)) {
                    // Each statement enters the pack at once, so in "a=1;a=2" the second finds the
                    // first and fails as a duplicate, and undo() then removes the first.
                    if (addExpression(pack, functionPacks, name, right, status) == nullptr) {
                        return undo();
                    }
                }
                name.clear();
                right.clear();
                readingName = true;
            } else {
                (readingName ? name : right).push_back(c);
            }
        }
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return undo();
    }
    return succeed(status);
}

bool parseStatementText(Pack& pack, const PackList& functionPacks, std::string_view text,
                        ErrorCode& status) noexcept
{
    if (text.empty()) return fail(status, ErrorCode::kEmptyText);
    std::string normalised;
    try {
        // Works on a copy because normalising rewrites the text in place. The two steps that
        // follow only shorten it, so this is where the allocation can fail.
        normalised.assign(text);
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    dropPlusAfterE(normalised);
    stripBlanks(normalised);
    // The shape is checked on the stripped text, before any statement is added, so a misplaced
    // separator is reported ahead of a bad name or expression.
    return checkStatementShape(normalised, status) &&
           splitStatements(pack, functionPacks, normalised, status);
}

// --- Host operations -----------------------------------------------------------------------------

bool addStatements(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                   std::string_view text, ErrorCode& status) noexcept
{
    return onHostPack(workspace, packHandle, packName, status, [&](Pack& pack) {
        Pack scratch;
        // A failed parse returns before the transfer starts, so the target pack is not touched.
        if (!stageText(workspace, text, scratch, status)) return false;
        return appendPack(scratch, pack, workspace.functionPacks, status);
    });
}

// Stages the text as addStatements does, but merges it into the statements of the pack instead of
// appending it.
bool replaceStatements(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                       std::string_view text, ErrorCode& status) noexcept
{
    return onHostPack(workspace, packHandle, packName, status, [&](Pack& pack) {
        Pack scratch;
        return stageText(workspace, text, scratch, status) &&
               mergePackTexts(scratch, pack, workspace.functionPacks, status);
    });
}

bool setStatementNumber(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                        std::string_view name, double value, ErrorCode& status) noexcept
{
    return onStatement(
        workspace, packHandle, packName, name, status, [&](Pack&, Expression& statement) {
            // NaN and the infinities are refused before anything is written, so the statement
            // keeps its old text and number.
            if (std::isnan(value)) return fail(status, ErrorCode::kNotANumber);
            if (std::isinf(value)) {
                return fail(status,
                            value < 0 ? ErrorCode::kMinusInfinity : ErrorCode::kPlusInfinity);
            }
            NumberBuffer buffer;
            double number = 0.0;
            ErrorCode numberStatus = ErrorCode::kOk;
            (void)readBackNumber(value, number, numberStatus);  // true: the value is finite
            // The order matters: setExpressionText clears `numberKnown`, so the remembered number
            // may be set only after it has succeeded.
            if (!setExpressionText(statement, formatNumber(value, buffer), status)) return false;
            // What the text reads back as, known without reading it.
            statement.numberKnown = true;
            // The status of reading the number back is remembered with it, not assumed to be kOk.
            statement.numberStatus = numberStatus;
            statement.number = number;
            return true;
        });
}

bool setInitialValue(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                     std::string_view name, double value, ErrorCode& status) noexcept
{
    return onStatement(workspace, packHandle, packName, name, status,
                       [&](Pack& pack, Expression& statement) {
                           Symbol* hole = nullptr;
                           // The lookup has three outcomes: a symbol, no symbol but a hole that
                           // can be revived as a variable, or neither, in which case a new
                           // variable is inserted.
                           Symbol* symbol = workspace.functionPacks.resolve(pack, name, hole);
                           if (symbol == nullptr && hole != nullptr) {
                               symbol = &reviveVariable(pack.symbols, *hole, value);
                           } else if (symbol == nullptr) {
                               symbol = pack.symbols.insert(name, TokenKind::VAR, value, status);
                               // The insertion has already put its reason in `status`, and the
                               // statement's own value is still unchanged.
                               if (symbol == nullptr) return false;
                           } else if (symbol->kind != TokenKind::VAR) {
                               // The name has become a user function's since the statement was
                               // added; its symbol holds no value to start from.
                               return fail(status, ErrorCode::kUserFunctionName);
                           }
                           symbol->value = value;
                           // The value is kept twice, in the symbol and in the statement, and
                           // readValue reads the statement's copy, so both must be set together.
                           statement.value = value;
                           return succeed(status);
                       });
}

bool deleteStatement(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                     std::string_view name, ErrorCode& status) noexcept
{
    // The statement is erased by name, and the reference to it is left unnamed because it dangles
    // afterwards. The result can be ignored, as onStatement has just found that name in the same
    // pack.
    return onStatement(workspace, packHandle, packName, name, status, [&](Pack& pack, Expression&) {
        (void)deleteExpression(pack, workspace.functionPacks, name);
        return succeed(status);
    });
}

bool deleteAllStatements(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                         ErrorCode& status) noexcept
{
    // A pack without statements succeeds too, and the pack itself stays in the workspace.
    return onHostPack(workspace, packHandle, packName, status, [&](Pack& pack) {
        deleteAllExpressions(pack, workspace.functionPacks);
        return succeed(status);
    });
}

bool readValue(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
               std::string_view name, double* value, ErrorCode& status) noexcept
{
    return onStatement(workspace, packHandle, packName, name, status,
                       [&](Pack&, Expression& statement) {
                           // With a null `value` the call only tells whether the statement exists.
                           // On failure `*value` is not written.
                           if (value != nullptr) *value = statement.value;
                           return succeed(status);
                       });
}

}  // namespace zuzizi
