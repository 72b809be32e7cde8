// The evaluation worker and the bookkeeping of its threads.
#include "api/worker.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "language/driver.h"
#include "workspace/pack.h"
#include "workspace/packs.h"

namespace zuzizi {
namespace {

// Raised by stopAndJoinWorkers, under the context's workers mutex, for the time it joins: a
// callback that requests another evaluation then is refused, so the joined list is complete and no
// thread is created while the dynamic loader may be unloading the library.
bool joiningAll = false;

// Copies `name` with its terminator, or marks it too long and leaves the buffer empty.
void storeName(std::array<char, 132>& buffer, bool& tooLong, std::string_view name) noexcept
{
    tooLong = name.size() > kMaxRequestName;
    std::size_t length = tooLong ? 0 : name.size();
    std::copy_n(name.data(), length, buffer.data());
    buffer[length] = '\0';
}

// Copies `text` into a slot, cut to its size less the terminator.
void copySlot(std::array<char, 132>& slot, std::string_view text) noexcept
{
    std::size_t length = std::min(text.size(), slot.size() - 1);
    std::copy_n(text.data(), length, slot.data());
    slot[length] = '\0';
}

void keepFailure(LastFailure& last, ErrorCode status, const FailureLocation& where) noexcept
{
    last.status = status;
    copySlot(last.statement, where.statement);
    copySlot(last.name, where.name);
    last.offset = where.offset;
}

// The worker: evaluates with the busy flag up, lowers it, then reports to the host unless the
// evaluation was stopped (qvStopEvaluation has already reported that).
void* runWorker(void* argument)
{
    // The run stays alive in the context's list of unjoined workers until this thread is joined.
    WorkerRun& run = *static_cast<WorkerRun*>(argument);
    LibraryContext& ctx = context();
    ctx.busy.store(1);
    ErrorCode status = ErrorCode::kOutOfMemory;
    {
        FailureLocation where;
        if (ctx.workspace != nullptr) status = evaluateRequest(*ctx.workspace, ctx.request, where);
        keepFailure(ctx.lastFailure, status, where);
    }
    EvaluationCallback callback = ctx.callback.load();
    ctx.busy.store(0);
    if (status != ErrorCode::kStopped && callback != nullptr) callback(toInt(status));
    std::lock_guard lock(run.mutex);
    run.finished = true;
    run.ended.notify_all();
    return nullptr;
}

bool isCurrentThread(const WorkerRun& run) noexcept
{
    return pthread_equal(run.thread, pthread_self()) != 0;
}

bool hasFinished(WorkerRun& run) noexcept
{
    std::lock_guard lock(run.mutex);
    return run.finished;
}

// Joins the workers that have made their last callback; a worker still inside its callback (it
// may be the caller) is left for later.
void joinEndedWorkers(LibraryContext& ctx) noexcept
{
    auto& workers = ctx.unjoinedWorkers;
    auto ended = std::partition(workers.begin(), workers.end(), [](const auto& run) {
        return !hasFinished(*run) || isCurrentThread(*run);
    });
    for (auto run = ended; run != workers.end(); ++run) pthread_join((*run)->thread, nullptr);
    workers.erase(ended, workers.end());
}

}  // namespace

void storeRequest(EvaluationRequest& request, std::int32_t packHandle, std::string_view packName,
                  std::string_view statementName) noexcept
{
    request.packHandle = packHandle;
    storeName(request.packName, request.packNameTooLong, packName);
    storeName(request.statementName, request.statementNameTooLong, statementName);
}

ErrorCode evaluateRequest(Workspace& workspace, const EvaluationRequest& request) noexcept
{
    FailureLocation ignored;
    return evaluateRequest(workspace, request, ignored);
}

ErrorCode evaluateRequest(Workspace& workspace, const EvaluationRequest& request,
                          FailureLocation& where) noexcept
{
    if (request.packNameTooLong) return ErrorCode::kPackNotFound;
    std::string_view packName(request.packName.data());
    if (request.statementNameTooLong) {
        bool found = findPack(workspace.packs, request.packHandle, packName) != nullptr;
        return found ? ErrorCode::kStatementNotFound : ErrorCode::kPackNotFound;
    }
    ErrorCode status = ErrorCode::kOk;
    if (!evaluateToStatement(workspace, request.packHandle, packName,
                             std::string_view(request.statementName.data()), where, status)) {
        return status != ErrorCode::kOk ? status : ErrorCode::kOutOfMemory;
    }
    return ErrorCode::kOk;
}

bool startWorker(LibraryContext& ctx, ErrorCode& status) noexcept
{
    try {
        auto run = std::make_shared<WorkerRun>();
        std::lock_guard lock(ctx.workersMutex);
        if (joiningAll) {
            status = ErrorCode::kBusy;
            return false;
        }
        joinEndedWorkers(ctx);
        ctx.unjoinedWorkers.reserve(ctx.unjoinedWorkers.size() + 1);

        pthread_attr_t attributes;
        int failed = pthread_attr_init(&attributes);
        if (failed == 0) {
            failed = pthread_attr_setstacksize(&attributes, kWorkerStackSize);
            if (failed == 0) {
                failed = pthread_create(&run->thread, &attributes, runWorker, run.get());
            }
            pthread_attr_destroy(&attributes);
        }
        if (failed != 0) {
            status = ErrorCode::kOutOfMemory;
            return false;
        }
        ctx.unjoinedWorkers.push_back(run);  // cannot throw: the room was reserved
        ctx.latestWorker = std::move(run);
    } catch (const std::exception&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

bool waitForLatestWorker(LibraryContext& ctx, std::chrono::milliseconds timeout) noexcept
{
    std::shared_ptr<WorkerRun> run;
    {
        std::lock_guard lock(ctx.workersMutex);
        run = ctx.latestWorker;
    }
    if (run == nullptr) return false;
    if (isCurrentThread(*run)) return true;
    std::unique_lock lock(run->mutex);
    run->ended.wait_for(lock, timeout, [&run] { return run->finished; });
    return true;
}

void stopAndJoinWorkers(LibraryContext& ctx) noexcept
{
    std::vector<std::shared_ptr<WorkerRun>> workers;
    {
        std::lock_guard lock(ctx.workersMutex);
        joiningAll = true;
        workers.swap(ctx.unjoinedWorkers);
    }
    // Raised after the latch: a request that cleared the flag before it could only have come
    // while no evaluation ran, and its worker is in the list.
    ctx.stop.store(1);
    for (const auto& run : workers) {
        if (isCurrentThread(*run)) {
            pthread_detach(run->thread);  // shut-down from inside a callback
        } else {
            pthread_join(run->thread, nullptr);
        }
    }
    std::lock_guard lock(ctx.workersMutex);
    ctx.latestWorker.reset();
    joiningAll = false;
    ctx.stop.store(0);
}

}  // namespace zuzizi
