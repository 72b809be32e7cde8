// A whole series: its first item as a single evaluation, the others in the runner's loop, shared
// out over several threads when its items are independent of each other (series_analysis.h).
//
// Each further thread works on a copy of the series' host pack and of every user function and
// constant: its own variables, parameter statements, programs and failure state, so the workspace
// is only read while the threads run. The items are cut into chunks that the threads take in
// order; each chunk records the values its items last assigned in the host pack, and once every
// thread has ended the values of the latest chunk that assigned each one go into the workspace.
// Results, statuses and the pack's final values and texts are then those of the same series in
// sequence, bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error_code.h"
#include "evaluation/series.h"
#include "workspace/pack.h"

namespace zuzizi {

inline constexpr std::int32_t kItemsPerThread = 1024;

// A series whose pack, target, swept statement and values the caller has checked.
struct SeriesRequest {
    std::int32_t packHandle = 0;
    std::string_view packName;  // the identity of `pack`, as findPack takes it
    Pack* pack = nullptr;
    Expression* target = nullptr;
    Expression* variable = nullptr;
    SeriesItems items;
    std::int32_t threads = 1;   // at most this many threads, the calling one included
    std::size_t stackSize = 0;  // of each further thread: the calling thread's own
    // Fewer items than this per thread and a thread costs more than it saves: the series stays on
    // fewer threads, down to the calling one alone. Tests lower it to share short series.
    std::int32_t itemsPerThread = kItemsPerThread;
};

// Evaluates every item of `request`: writes NaN and kStopped into every result and status first,
// then for each value in order sets the swept statement to it and evaluates up to the target,
// storing the target's value (NaN on failure) and the status of each item. A stop requested between
// or inside items ends the series with kStopped, the items not reached keeping NaN and kStopped
// (on several threads they need not be the last ones); kOk otherwise. The swept statement keeps the
// text of the last item begun. Runs in sequence when request.threads is 1, when the reference
// evaluation is selected, when the user functions call each other in a cycle, and whenever the
// analysis finds the items dependent.
[[nodiscard]] ErrorCode evaluateCheckedSeries(Workspace& workspace,
                                              const SeriesRequest& request) noexcept;

}  // namespace zuzizi
