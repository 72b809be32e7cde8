// Exports of asynchronous evaluation: start a worker for a request, stop a running evaluation.
#include <system_error>

#include "api/context.h"
#include "api/guard.h"
#include "api/worker.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {

// Defined in the namespace with C linkage: these are the global functions zuzizi.h declares.
extern "C" {

// The busy flag goes up here, before the worker exists, so that no export can change the
// workspace between this return and the worker's first step; it comes down again when no worker
// could be started, and then no callback follows.
QV_API int32_t qvEvaluateExpression(EvaluationCallback callback, int32_t packHandle,
                                    const char* packName, const char* name)
{
    LibraryContext& ctx = context();
    std::int32_t idle = 0;
    if (!ctx.busy.compare_exchange_strong(idle, 1)) return toInt(ErrorCode::kBusy);
    if (ctx.workspace == nullptr) {
        ctx.busy.store(0);
        return toInt(ErrorCode::kOutOfMemory);
    }
    ctx.callback.store(callback);
    storeRequest(ctx.request, packHandle, hostString(packName), hostString(name));
    ctx.stop.store(0);
    ErrorCode status = ErrorCode::kOk;
    if (!startWorker(ctx, status)) {
        ctx.busy.store(0);
        return toInt(status);
    }
    return toInt(ErrorCode::kOk);
}

// Only the first stop after a request acts; it reports 3 itself once the worker has ended or the
// wait has run out.
QV_API void qvStopEvaluation(void)
{
    LibraryContext& ctx = context();
    if (ctx.stop.load() != 0) return;
    try {
        {
            std::lock_guard lock(ctx.workersMutex);
            if (ctx.latestWorker == nullptr) return;
        }
        std::int32_t clear = 0;
        if (!ctx.stop.compare_exchange_strong(clear, 1)) return;
    } catch (const std::system_error&) {
        return;  // the lock could not be taken: nothing has changed
    }
    waitForLatestWorker(ctx, kStopWait);
    if (EvaluationCallback callback = ctx.callback.load()) callback(toInt(ErrorCode::kStopped));
}

}  // extern "C"

}  // namespace zuzizi
