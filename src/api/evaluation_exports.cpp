// Exports of asynchronous evaluation: hand a request to an evaluation thread, stop a running
// evaluation.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "api/context.h"
#include "api/guard.h"
#include "api/worker.h"
#include "evaluation/series_analysis.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// The evaluation claims the workspace here, before any thread sees the request, so that no export
// can change it between this return and the evaluation's first step; the worker gives it back
// before its callback, or this does when no thread could take the request, and then no callback
// follows. `refusal` is checked once the claim is held, `store` copies the request.
template <class Refusal, class Store>
std::int32_t beginRequest(EvaluationCallback callback, Refusal&& refusal, Store&& store) noexcept
{
    LibraryContext& ctx = context();
    if (!tryClaim(ctx, Claim::kEvaluation)) return toInt(ErrorCode::kBusy);
    ErrorCode status = ctx.workspace == nullptr ? ErrorCode::kOutOfMemory : refusal();
    if (status != ErrorCode::kOk) {
        releaseClaim(ctx, Claim::kEvaluation);
        return toInt(status);
    }
    ctx.callback.store(callback);
    store(ctx.request);
    ctx.stop.store(0);
    if (!startWorker(ctx, status)) {
        releaseClaim(ctx, Claim::kEvaluation);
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
bool seriesArraysValid(const SeriesItems& arrays) noexcept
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
    return beginRequest(
        callback, [] { return ErrorCode::kOk; },
        [&](EvaluationRequest& request) {
            storeRequest(request, packHandle, hostString(packName), hostString(name));
        });
}

QV_API int32_t qvEvaluateSeries(EvaluationCallback callback, int32_t packHandle,
                                const char* packName, const char* target, const char* variable,
                                const double* values, int32_t count, double* results,
                                int32_t* statuses)
{
    const SeriesItems arrays{values, count, results, statuses};
    // Checked once the claim is held, so that a running evaluation is still reported as such.
    return beginRequest(
        callback,
        [&] { return seriesArraysValid(arrays) ? ErrorCode::kOk : ErrorCode::kBadSeries; },
        [&](EvaluationRequest& request) {
            storeSeriesRequest(request, packHandle, hostString(packName), hostString(target),
                               hostString(variable), arrays);
            request.seriesThreads = context().seriesThreads.load();
        });
}

QV_API int32_t qvSetSeriesThreads(int32_t count)
{
    return runGuarded([count](Workspace&) {
        if (count < 0 || count > kMaxSeriesThreads) return ErrorCode::kBadSeries;
        context().seriesThreads.store(count == 0 ? processorCount() : count);
        return ErrorCode::kOk;
    });
}

QV_API int32_t qvGetSeriesThreads(void)
{
    return context().seriesThreads.load();
}

// A change claim: the analysis compiles the programs that no longer match their packs.
QV_API int32_t qvGetSeriesShareable(int32_t packHandle, const char* packName, const char* target,
                                    const char* variable, int32_t* shareable)
{
    return runGuarded([&](Workspace& workspace) {
        Pack* pack = findPack(workspace.packs, packHandle, hostString(packName));
        if (pack == nullptr) return ErrorCode::kPackNotFound;
        Expression* statement = findExpression(*pack, hostString(target));
        if (statement == nullptr || findExpression(*pack, hostString(variable)) == nullptr) {
            return ErrorCode::kStatementNotFound;
        }
        const SeriesAnalysis analysis =
            analyseSeriesApart(*pack, workspace.functionPacks, statement->name);
        if (shareable != nullptr) *shareable = analysis.plan == SeriesPlan::kSequential ? 0 : 1;
        return ErrorCode::kOk;
    });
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
