// Checks of statement texts and function declarations: the parse's check mode over a scratch pack.
#include "language/text_check.h"

#include <new>
#include <string>

#include "language/parser.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "workspace/symbol_table.h"
#include "workspace/user_functions.h"

namespace zuzizi {
namespace {

// Gives `scratch` the names an evaluation of `pack` leaves known: its symbols, and a variable for
// each of its statements (each one assigns its name).
bool knowPackNames(const Pack& pack, Pack& scratch, ErrorCode& status) noexcept
{
    // The copy comes first so that the loop adds only names the pack's table lacks, such as those
    // of statements not evaluated yet. Without them, a text using such a name would fail with
    // kUnknownName.
    if (!scratch.symbols.copyFrom(pack.symbols, status)) return false;
    for (const Expression& statement : pack.expressions) {
        if (scratch.symbols.find(statement.name) != nullptr) continue;
        // The lexer looks in the built-in table first, so a variable of the same name would never
        // be reached.
        if (builtInSymbols().find(statement.name) != nullptr) continue;
        if (scratch.symbols.insert(statement.name, TokenKind::VAR, 0.0, status) == nullptr) {
            status = ErrorCode::kOutOfMemory;
            return false;
        }
    }
    return true;
}

// Parses the statements of `scratch` in check mode; a failure is placed in `where` when given.
bool parseScratch(Workspace& workspace, Pack& scratch, FailureLocation* where, ErrorCode& status)
{
    // Must precede back(), which is undefined on an empty list.
    if (scratch.expressions.empty()) {
        status = ErrorCode::kEmptyText;
        return false;
    }
    // Naming the last statement as target makes the whole list the range to check. The view points
    // into `scratch` and is used again after the parse, so the statement list must not change in
    // between.
    const std::string_view last = scratch.expressions.back().name;
    std::string joined;
    if (!buildStatementText(scratch, last, joined, status)) return false;
    if (where == nullptr) return parseOnly(workspace.functionPacks, scratch, joined, status);
    FailureReport failure;
    if (parseOnly(workspace.functionPacks, scratch, joined, failure, status)) return true;
    // Needs the same pack and target as the joined text, because the offset is mapped back by
    // adding up statement lengths. In "a=1;b=2+;" a failure at index 8 falls in b, whose text
    // starts at 6, giving offset 2.
    locateFailure(scratch, last, failure, *where);
    return false;
}

// The first statement name of `scratch` the lexer would read as more than one name.
std::string_view firstSplitName(const Pack& scratch) noexcept
{
    for (const Expression& statement : scratch.expressions) {
        // "x1y" is such a name: a name ends after its digits, so the lexer stops at "x1". The
        // returned view belongs to `scratch` and must be copied to outlive it; it is empty when no
        // name splits.
        if (nameAt(statement.name, 0).size() != statement.name.size()) return statement.name;
    }
    return {};
}

bool checkText(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
               std::string_view text, CheckReport* report, ErrorCode& status) noexcept
{
    const Pack* pack = findPack(workspace.packs, packHandle, packName);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    // The function is noexcept, so an allocation failure escaping from the string or location work
    // would end the program.
    try {
        Pack scratch;
        if (!makeScratchPack(scratch, PackKind::kHost, status)) return false;
        if (!parseStatementText(scratch, workspace.functionPacks, text, status)) return false;
        // Recorded before the parse, so the caller gets it whether or not the parse succeeds. A
        // split name is not itself a failure here; `where` is filled only when the parse fails.
        if (report != nullptr) report->splitName = firstSplitName(scratch);
        if (!knowPackNames(*pack, scratch, status)) return false;
        return parseScratch(workspace, scratch, report != nullptr ? &report->where : nullptr,
                            status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
}

}  // namespace

bool checkStatementText(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                        std::string_view text, ErrorCode& status) noexcept
{
    return checkText(workspace, packHandle, packName, text, nullptr, status);
}

bool checkStatementText(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                        std::string_view text, CheckReport& report, ErrorCode& status) noexcept
{
    return checkText(workspace, packHandle, packName, text, &report, status);
}

bool checkFunctionDeclaration(Workspace& workspace, std::string_view declaration,
                              ErrorCode& status) noexcept
{
    try {
        FunctionHead head;
        FunctionText built;
        if (!parseFunctionHead(declaration, head, status)) return false;
        if (!buildFunctionText(head.parameters, head.body, built, status)) return false;
        Pack scratch;
        if (!makeScratchPack(scratch, PackKind::kFunction, status)) {
            return false;
        }
        if (!parseStatementText(scratch, workspace.functionPacks, built.text, status)) return false;
        // One statement per parameter plus the body: two parameters need exactly three. Counting
        // before the parse makes a surplus statement win over a syntax error in the body.
        if (scratch.expressions.size() != static_cast<std::size_t>(built.parameterCount) + 1) {
            status = ErrorCode::kTooManyParameters;  // statements after the body, as declared
            return false;
        }
        // No location is requested; it would refer to the built text, not to the declaration as
        // given. Unlike checkText, no pack's names are copied in beforehand.
        return parseScratch(workspace, scratch, nullptr, status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
}

}  // namespace zuzizi
