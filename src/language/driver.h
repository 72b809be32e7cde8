// Pack evaluation driver: one parse of a pack's joined statements; calls of user functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "language/failure_report.h"
#include "workspace/pack.h"

namespace zuzizi {

// User-function calls nest (a body calling another function, a derivative or integral of a user
// function); deeper nesting than this fails with kOutOfMemory, as does a call made with less than
// kStackReserve bytes left on the calling thread's stack.
inline constexpr int kMaxCallDepth = 10000;
inline constexpr std::size_t kStackReserve = std::size_t{1} << 20;

// The worker's request: finds the host pack (kPackNotFound) and its statement `statementName`
// (kStatementNotFound), refuses user functions that call each other in a cycle (kFunctionCycle,
// or kOutOfMemory from the check), then evaluates the pack up to that statement.
[[nodiscard]] bool evaluateToStatement(Workspace& workspace, std::int32_t packHandle,
                                       std::string_view packName, std::string_view statementName,
                                       ErrorCode& status) noexcept;

// As evaluateToStatement; on a failure inside the parse `where` also receives the statement at
// fault, the offset in its text and the name at fault (a failure inside a user function is placed
// at the host statement's call, with the function's name). `where` is written on failure only.
[[nodiscard]] bool evaluateToStatement(Workspace& workspace, std::int32_t packHandle,
                                       std::string_view packName, std::string_view statementName,
                                       FailureLocation& where, ErrorCode& status) noexcept;

// Places `report`, a failure of the parse of buildStatementText(pack, target), in the statement
// whose "name=text;" holds its offset; an offset past the end belongs to the last statement. The
// offset within the text is clamped to 0..text size. Throws only std::bad_alloc.
void locateFailure(const Pack& pack, std::string_view target, const FailureReport& report,
                   FailureLocation& where);

// Evaluates the statements of `pack` from the first through the first one named `target`
// (kStatementNotFound when there is none) in one parse. Values assigned before a failure stay.
[[nodiscard]] bool evaluatePack(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                                ErrorCode& status) noexcept;

// Writes "name=text;" for the statements of `pack` from the first through the first one named
// `target` into `buffer`, replacing its content, or fails with kStatementNotFound. Throws only
// std::bad_alloc.
[[nodiscard]] bool buildStatementText(const Pack& pack, std::string_view target,
                                      std::string& buffer, ErrorCode& status);

// Evaluates the user function or user constant `name` (its internal pack in `functionPacks`) at
// `arguments` (0 to 3 values, written into its first statements as "%.15G" text) and stores the
// body's value in `result`. A host function is called instead with the exact `arguments`: its
// nonzero status, or the code of a value that is not finite, is the call's. No such function:
// kPackNotFound; a missing parameter or body statement: kStatementNotFound; nesting too deep or no
// room for a text: kOutOfMemory. Codes of the nested parse pass through unchanged.
[[nodiscard]] bool callUserFunction(FunctionPacks& functionPacks, std::string_view name,
                                    std::span<const double> arguments, double& result,
                                    ErrorCode& status) noexcept;

}  // namespace zuzizi
