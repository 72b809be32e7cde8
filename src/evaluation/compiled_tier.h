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

// True when `program` still describes `pack`; refreshes the data slots whose number changed.
// Throws std::bad_alloc.
[[nodiscard]] bool programMatches(Program& program, const Pack& pack,
                                  const FunctionPacks& functionPacks);

// The program of `pack` up to `target`, compiled now when the pack has changed since (a program
// still running stays, and the new one is then held by `spare`). A compilation near the top of the
// stack also compiles the user functions that need it. nullptr with kStatementNotFound when the
// pack has no such statement. Throws std::bad_alloc.
[[nodiscard]] Program* prepareProgram(Pack& pack, FunctionPacks& functionPacks,
                                      std::string_view target, std::unique_ptr<Program>& spare,
                                      ErrorCode& status);

// Evaluates `pack` up to `target` through its program: the result, status, effects and failure
// report of parseAndEvaluate over the joined text. Inline: user functions nest evaluations, and
// each level then takes one frame fewer. Throws std::bad_alloc.
[[nodiscard]] inline bool evaluateCompiled(Pack& pack, FunctionPacks& functionPacks,
                                           const FunctionCalls& calls, std::string_view target,
                                           FailureReport* report, ErrorCode& status)
{
    std::unique_ptr<Program> spare;
    Program* program = prepareProgram(pack, functionPacks, target, spare, status);
    return program != nullptr && runProgram(*program, pack, functionPacks, calls, report, status);
}

}  // namespace zuzizi
