// The grammar's entry points: a parse that computes (the reference tier), one that only checks, and
// one over a context the caller made (the compiler's recording parse).
#pragma once

#include <string_view>

#include "base/error_code.h"
#include "language/actions.h"
#include "language/failure_report.h"
#include "workspace/pack.h"

namespace zuzizi {

// Parses `text` (statements "name=expression;" one after another; a final line feed is read after
// it) and evaluates every rule as it is reduced, left to right: the reference tier. Assignments
// land in the pack's symbol table and in its statement of the same name at once, so what was stored
// before a failure stays. User-function calls, derivatives and integrals go through `calls`, which
// receive `functionPacks`. The first failure ends the parse: a lexer code, a syntax-error code
// (1545, 1306, 1321, 1038), an arithmetic code, a callee's code unchanged, or kOutOfMemory when
// the stacks cannot grow. Re-entrant: every parse keeps its state in its own frame.
[[nodiscard]] bool parseAndEvaluate(const FunctionCalls& calls, FunctionPacks& functionPacks,
                                    Pack& pack, std::string_view text, ErrorCode& status) noexcept;

// As parseAndEvaluate; the first failure also fills `failure` (its offset is an index of `text`).
[[nodiscard]] bool parseAndEvaluate(const FunctionCalls& calls, FunctionPacks& functionPacks,
                                    Pack& pack, std::string_view text, FailureReport& failure,
                                    ErrorCode& status) noexcept;

// Parses `text` as parseAndEvaluate does but computes nothing: no value is assigned, no built-in
// or user function is called and no arithmetic fails. Names resolve as in an evaluation (an
// unknown name before "=" becomes a variable of `pack`'s symbol table). The status is the first
// lexer or syntax-error code, kOutOfMemory when the stacks cannot grow, or kOk.
[[nodiscard]] bool parseOnly(FunctionPacks& functionPacks, Pack& pack, std::string_view text,
                             ErrorCode& status) noexcept;

// As parseOnly; the first failure also fills `failure` (its offset is an index of `text`).
[[nodiscard]] bool parseOnly(FunctionPacks& functionPacks, Pack& pack, std::string_view text,
                             FailureReport& failure, ErrorCode& status) noexcept;

// Runs the grammar over `ctx.text` with the state in `ctx`: parseAndEvaluate with a context made
// by the caller, which may carry a sink that records the reductions instead of computing them.
[[nodiscard]] bool parseStatements(ParseContext& ctx, ErrorCode& status) noexcept;

}  // namespace zuzizi
