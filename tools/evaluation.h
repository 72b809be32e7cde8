// Runs one evaluation on the library's worker and waits for its callback, with Ctrl-C and an
// elapsed-time indicator on a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace zuzizi::calc {

// Evaluates the statements of `pack` from the first through `target` and waits for the result.
// Returns the status the callback gives (0 on success), the status qvEvaluateExpression refused
// with, or QV_STOPPED (3) when Ctrl-C stopped the evaluation. While it waits, SIGINT requests
// qvStopEvaluation, and when standard error is a terminal an elapsed time shows after 0.5 s.
std::int32_t evaluatePack(const std::string& pack, const std::string& target);

// Waits, for at most a few seconds, until no evaluation runs in the library; false when one
// still runs (a stopped evaluation that ignored the stop).
[[nodiscard]] bool waitUntilIdle();

}  // namespace zuzizi::calc
