// The compiled tier: the programs of a pack (evaluation/program.h), kept per target while the
// pack reads as it was compiled, compiled again when it has changed (evaluation/compiler.h), run.
#pragma once

#include <memory>
#include <string_view>

#include "base/error_code.h"
#include "evaluation/program.h"
#include "language/actions.h"
#include "language/failure_report.h"
#include "workspace/pack.h"

namespace zuzizi {

// True when `program` still describes `pack`; refreshes the data slots whose number changed. A
// statement whose revision is the one the program last saw is not read again. Throws
// std::bad_alloc.
[[nodiscard]] bool programMatches(Program& program, const Pack& pack,
                                  const FunctionPacks& functionPacks);

// The program of `pack` up to `target`, compiled now when the pack has changed since (a program
// still running stays, and the new one is then held by `spare`). A compilation near the top of the
// stack also compiles the user functions and constants the program may call, and only those.
// nullptr with kStatementNotFound when the pack has no such statement. When `parseFirst` is
// given, the very first evaluation of a host pack, at the top of the stack while no user function
// or constant is declared, gets no program: the call sets `parseFirst` and returns nullptr with
// kOk, and the next evaluation compiles. Throws std::bad_alloc.
[[nodiscard]] Program* prepareProgram(Pack& pack, FunctionPacks& functionPacks,
                                      std::string_view target, std::unique_ptr<Program>& spare,
                                      ErrorCode& status, bool* parseFirst = nullptr);

// The evaluating parse of the pack's statements up to `target`: what evaluateCompiled gives
// (kStatementNotFound without such a statement). Throws std::bad_alloc.
[[nodiscard]] bool evaluateByParse(Pack& pack, FunctionPacks& functionPacks,
                                   const FunctionCalls& calls, std::string_view target,
                                   FailureReport* report, ErrorCode& status);

// Evaluates `pack` up to `target` through its program: the result, status, effects and failure
// report of parseAndEvaluate over the joined text. A host pack's first evaluation runs through
// the parse itself, which costs less than compiling and running once (see prepareProgram).
// Inline: user functions nest evaluations, and each level then takes one frame fewer. Throws
// std::bad_alloc.
[[nodiscard]] inline bool evaluateCompiled(Pack& pack, FunctionPacks& functionPacks,
                                           const FunctionCalls& calls, std::string_view target,
                                           FailureReport* report, ErrorCode& status)
{
    std::unique_ptr<Program> spare;
    bool parseFirst = false;
    Program* program = prepareProgram(pack, functionPacks, target, spare, status, &parseFirst);
    if (parseFirst) return evaluateByParse(pack, functionPacks, calls, target, report, status);
    return program != nullptr && runProgram(*program, pack, functionPacks, calls, report, status);
}

}  // namespace zuzizi
