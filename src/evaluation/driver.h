// The pack driver: picks the tier of each evaluation (the compiled programs, or the reference tier
// that computes while it parses), places failures, and is the one door of user-function calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "language/actions.h"
#include "language/failure_report.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"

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

// Evaluates the statements of `pack` from the first through the first one named `target`
// (kStatementNotFound when there is none) by the selected tier: the pack's program, or one
// computing parse. Values assigned before a failure stay.
[[nodiscard]] bool evaluatePack(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                                ErrorCode& status) noexcept;

// Evaluates the user function or user constant `name` (its internal pack in `functionPacks`) at
// `arguments` (0 to 3 values, written into its first statements as "%.15G" text) and stores the
// body's value in `result`. A host function is called instead with the exact `arguments`: its
// nonzero status, or the code of a value that is not finite, is the call's. No such function:
// kPackNotFound; a missing parameter or body statement: kStatementNotFound; nesting too deep or no
// room for a text: kOutOfMemory. Codes of the nested parse pass through unchanged.
[[nodiscard]] bool callUserFunction(FunctionPacks& functionPacks, std::string_view name,
                                    std::span<const double> arguments, double& result,
                                    ErrorCode& status) noexcept;

// The calls every evaluation gives its tier: callUserFunction, derivativeValue and integralValue.
[[nodiscard]] const FunctionCalls& evaluationCalls() noexcept;

// The derivative and the integral of a built-in or user function, user functions called through
// callUserFunction (see differentiate and integrate of evaluation/function_calls.h).
[[nodiscard]] bool differentiate(FunctionPacks& functionPacks, const Symbol& function,
                                 std::span<const double> at, double& result, ErrorCode& status);
[[nodiscard]] bool integrate(FunctionPacks& functionPacks, const Symbol& function, double lower,
                             double upper, double& result, ErrorCode& status);

// Selects the reference tier, one computing parse of the joined statements, for every evaluation
// instead of the programs (tests and the differential fuzz program compare the two); off by
// default.
void useReferenceEvaluation(bool reference) noexcept;
[[nodiscard]] bool referenceEvaluationSelected() noexcept;

}  // namespace zuzizi
