// The evaluation threads: started on the first request and parked between requests. A request goes
// to a parked thread, or to a new one when every thread is inside a callback, since a callback may
// request an evaluation and then wait for its result.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "api/context.h"
#include "base/error_code.h"

namespace zuzizi {

// Nested user-function calls and integrals recurse on the evaluation thread's stack; it is set far
// above the depth guard of the driver.
inline constexpr std::size_t kWorkerStackSize = std::size_t{256} << 20;
inline constexpr std::chrono::milliseconds kStopWait{3500};
inline constexpr std::size_t kMaxRequestName = 128;

// One evaluation thread. Its `signal` turns from kIdle (awake) or kParked (asleep on the word) to
// kRun when a request is handed to it, or to kExit when it is to end; the hand-over wakes it only
// when it was parked.
struct EvaluationThread {
    enum Signal : std::uint32_t { kIdle, kRun, kExit, kParked };

    pthread_t handle{};
    std::atomic<std::uint32_t> signal{kIdle};
    // When the latest request was handed over, in steady-clock nanoseconds: written before the
    // signal, read by the thread after it, to learn how long hosts leave between requests.
    std::int64_t handedOverAt = 0;
    // Guarded by the context's workersMutex: the number of the request it runs, from the hand-over
    // through its last callback (0 while free), and whether it has left its loop to be joined.
    std::uint64_t request = 0;
    bool ended = false;
    // Touched by its own thread only: a shut-down made from inside one of its callbacks has
    // detached it, and this keeps the record alive until the thread ends.
    std::shared_ptr<EvaluationThread> orphan;
};

// Copies the host's request into `request`; a name over kMaxRequestName characters is marked too
// long instead. The request is a single evaluation up to the statement.
void storeRequest(EvaluationRequest& request, std::int32_t packHandle, std::string_view packName,
                  std::string_view statementName) noexcept;

// As storeRequest, then makes it a series over `values` of the statement `variable`; the arrays
// are the host's and are used by the evaluation thread until its callback.
void storeSeriesRequest(EvaluationRequest& request, std::int32_t packHandle,
                        std::string_view packName, std::string_view target,
                        std::string_view variable, const SeriesItems& arrays) noexcept;

// The evaluation of `request`: kPackNotFound, kStatementNotFound (names too long included, in that
// order), or whatever evaluateToStatement gives; a series as evaluateSeries.
[[nodiscard]] ErrorCode evaluateRequest(Workspace& workspace,
                                        const EvaluationRequest& request) noexcept;
// As evaluateRequest; a failure inside the parse is also placed in `where`.
[[nodiscard]] ErrorCode evaluateRequest(Workspace& workspace, const EvaluationRequest& request,
                                        FailureLocation& where) noexcept;

// The series of `request`: checks the pack (kPackNotFound), the target and the variable statements
// (kStatementNotFound) and every value (the codes of a non-finite statement number) before it
// evaluates anything, then for each value in order sets the variable to it and evaluates up to the
// target, storing the target's value (NaN on failure) and the status of each item. Gives kStopped
// after a stop between or inside items (the items not reached keep NaN and kStopped), else kOk.
[[nodiscard]] ErrorCode evaluateSeries(Workspace& workspace,
                                       const EvaluationRequest& request) noexcept;

// Hands the context's request to a parked evaluation thread, or to a new thread of
// kWorkerStackSize bytes of stack when none is free, and joins the threads that have ended. The
// evaluation's claim must already be held. kOutOfMemory when no thread can be started, kBusy while
// stopAndJoinWorkers runs; then nothing runs the request.
[[nodiscard]] bool startWorker(LibraryContext& ctx, ErrorCode& status) noexcept;

// Waits at most `timeout` for the latest request to make its last callback (or to decide on
// none); false when no request was handed over since start-up. A request that has ended ends the
// wait at once; called from the thread that runs it (from its callback), it does not wait.
bool waitForLatestRequest(LibraryContext& ctx, std::chrono::milliseconds timeout) noexcept;

// True while the latest request has not made its last callback.
[[nodiscard]] bool latestRequestRunning(LibraryContext& ctx) noexcept;

// Shut-down: raises the stop flag, ends and joins every evaluation thread once its request is
// done, then forgets the requests and clears the flag. No request is handed over meanwhile, not
// even from a callback, so no thread is left when it returns; only the calling thread, when it is
// an evaluation thread, is detached instead of joined. Calls no callback itself.
void stopAndJoinWorkers(LibraryContext& ctx) noexcept;

}  // namespace zuzizi
