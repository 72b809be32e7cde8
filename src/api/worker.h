// The evaluation worker: one thread per request, its end signalled to a timed wait, joined later.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "api/context.h"
#include "api/error_code.h"

namespace zuzizi {

// Nested user-function calls and integrals recurse on the worker's stack; it is set far above the
// depth guard of the driver.
inline constexpr std::size_t kWorkerStackSize = std::size_t{256} << 20;
inline constexpr std::chrono::milliseconds kStopWait{3500};
inline constexpr std::size_t kMaxRequestName = 128;

// One started worker. `finished` turns true, under `mutex`, once the worker has made its last
// call of the host's callback (or decided to make none).
struct WorkerRun {
    pthread_t thread{};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
};

// Copies the host's request into `request`; a name over kMaxRequestName characters is marked too
// long instead.
void storeRequest(EvaluationRequest& request, std::int32_t packHandle, std::string_view packName,
                  std::string_view statementName) noexcept;

// The worker's evaluation of `request`: kPackNotFound, kStatementNotFound (names too long
// included, in that order), or whatever evaluateToStatement gives.
[[nodiscard]] ErrorCode evaluateRequest(Workspace& workspace,
                                        const EvaluationRequest& request) noexcept;
// As evaluateRequest; a failure inside the parse is also placed in `where`.
[[nodiscard]] ErrorCode evaluateRequest(Workspace& workspace, const EvaluationRequest& request,
                                        FailureLocation& where) noexcept;

// Starts a worker for the context's request on a thread of kWorkerStackSize bytes of stack, and
// joins the workers that have ended. The busy flag must already be raised. kOutOfMemory when the
// thread cannot be started, kBusy while stopAndJoinWorkers runs; then no worker runs.
[[nodiscard]] bool startWorker(LibraryContext& ctx, ErrorCode& status) noexcept;

// Waits at most `timeout` for the latest worker to end; false when no worker was ever started. A
// worker that has ended ends the wait at once; called from the worker itself, it does not wait.
bool waitForLatestWorker(LibraryContext& ctx, std::chrono::milliseconds timeout) noexcept;

// Shut-down: raises the stop flag, joins every worker, then forgets them and clears the flag. No
// worker can start meanwhile, not even from a callback, so none is left when it returns; only the
// calling thread, when it is a worker, is detached instead of joined. Calls no callback itself.
void stopAndJoinWorkers(LibraryContext& ctx) noexcept;

}  // namespace zuzizi
