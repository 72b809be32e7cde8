// Exports of asynchronous evaluation: hand a request to an evaluation thread, stop a running
// evaluation.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "api/context.h"
#include "api/guard.h"
#include "api/worker.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// The busy flag goes up here, before any thread sees the request, so that no export can change the
// workspace between this return and the evaluation's first step; it comes down again when no
// thread could take the request, and then no callback follows. `store` copies the request.
template <class Store>
std::int32_t beginRequest(EvaluationCallback callback, Store&& store) noexcept
{
    LibraryContext& ctx = context();
    std::int32_t idle = 0;
    if (!ctx.busy.compare_exchange_strong(idle, 1)) return toInt(ErrorCode::kBusy);
    if (ctx.workspace == nullptr) {
        ctx.busy.store(0);
        return toInt(ErrorCode::kOutOfMemory);
    }
    ctx.callback.store(callback);
    store(ctx.request);
    ctx.stop.store(0);
    ErrorCode status = ErrorCode::kOk;
    if (!startWorker(ctx, status)) {
        ctx.busy.store(0);
        return toInt(status);
    }
    return toInt(ErrorCode::kOk);
}

constexpr std::int32_t kMaxSeriesThreads = 256;

// The processors this process may run on, at least 1.
std::int32_t processorCount() noexcept
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return std::clamp(CPU_COUNT(&allowed), 1, kMaxSeriesThreads);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::int32_t>(std::min<long>(online, kMaxSeriesThreads)) : 1;
}

// A series needs its three arrays unless it is empty.
bool seriesArraysValid(const SeriesArrays& arrays) noexcept
{
    if (arrays.count < 0) return false;
    return arrays.count == 0 ||
           (arrays.values != nullptr && arrays.results != nullptr && arrays.statuses != nullptr);
}

}  // namespace

// Defined in the namespace with C linkage: these are the global functions zuzizi.h declares.
extern "C" {

QV_API int32_t qvEvaluateExpression(EvaluationCallback callback, int32_t packHandle,
                                    const char* packName, const char* name)
{
    return beginRequest(callback, [&](EvaluationRequest& request) {
        storeRequest(request, packHandle, hostString(packName), hostString(name));
    });
}

QV_API int32_t qvEvaluateSeries(EvaluationCallback callback, int32_t packHandle,
                                const char* packName, const char* target, const char* variable,
                                const double* values, int32_t count, double* results,
                                int32_t* statuses)
{
    const SeriesArrays arrays{values, count, results, statuses};
    // Checked after the busy flag, so that a running evaluation is still reported as such.
    if (context().busy.load() != 0) return toInt(ErrorCode::kBusy);
    if (!seriesArraysValid(arrays)) return toInt(ErrorCode::kBadSeries);
    return beginRequest(callback, [&](EvaluationRequest& request) {
        storeSeriesRequest(request, packHandle, hostString(packName), hostString(target),
                           hostString(variable), arrays);
        request.seriesThreads = context().seriesThreads.load();
    });
}

QV_API int32_t qvSetSeriesThreads(int32_t count)
{
    if (count < 0 || count > kMaxSeriesThreads) {
        return context().busy.load() != 0 ? toInt(ErrorCode::kBusy) : toInt(ErrorCode::kBadSeries);
    }
    return runGuarded([count](Workspace&) {
        context().seriesThreads.store(count == 0 ? processorCount() : count);
        return ErrorCode::kOk;
    });
}

QV_API int32_t qvGetSeriesThreads(void)
{
    return context().seriesThreads.load();
}

// Only the first stop after a request acts; it reports 3 itself once the request has ended or the
// wait has run out.
QV_API void qvStopEvaluation(void)
{
    LibraryContext& ctx = context();
    if (ctx.stop.load() != 0) return;
    try {
        {
            std::lock_guard lock(ctx.workersMutex);
            if (ctx.latestRequest == 0) return;
        }
        std::int32_t clear = 0;
        if (!ctx.stop.compare_exchange_strong(clear, 1)) return;
    } catch (const std::system_error&) {
        return;  // the lock could not be taken: nothing has changed
    }
    waitForLatestRequest(ctx, kStopWait);
    if (EvaluationCallback callback = ctx.callback.load()) callback(toInt(ErrorCode::kStopped));
}

}  // extern "C"

}  // namespace zuzizi
