// The evaluation threads and their bookkeeping.
#include "api/worker.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <system_error>
#include <vector>

#include "api/futex.h"
#include "evaluation/driver.h"
#include "evaluation/parallel_series.h"
#include "workspace/pack.h"
#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

using Clock = std::chrono::steady_clock;

// A thread that has finished a request watches for the next one for at most this long before it
// parks, and only while the host's recent gaps between requests say the next one comes within the
// watch: a host that requests again soon then finds it awake, and neither side pays for the kernel
// to wake a sleeping thread (tens of microseconds on a virtual machine). A host with longer gaps
// finds it parked at once. Either way a request costs the thread at most this much besides its
// own work and one park.
constexpr std::chrono::nanoseconds kWatchLimit = std::chrono::microseconds(15);
// How many of the latest gaps the prediction looks at.
constexpr std::size_t kGapsKept = 8;
// How long a parked thread keeps the stack pages of its last evaluation.
constexpr std::chrono::milliseconds kKeepStackFor{20};
// A request that finds every thread busy waits this long for one that is returning from its
// callback before it starts another thread; a callback that has not returned by then is taken to
// be waiting, perhaps for this very request.
constexpr std::chrono::microseconds kWaitForReturningCallback{1000};

// What a parked thread keeps of its stack below its own frame.
constexpr std::uintptr_t kStackKept = std::uintptr_t{256} << 10;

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

void cpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

bool isCurrentThread(const EvaluationThread& thread) noexcept
{
    return pthread_equal(thread.handle, pthread_self()) != 0;
}

std::int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The kernel is asked to wake the thread only when it sleeps on its word.
void sendSignal(EvaluationThread& thread, EvaluationThread::Signal signal) noexcept
{
    if (thread.signal.exchange(signal, std::memory_order_acq_rel) == EvaluationThread::kParked) {
        wakeOneOnWord(thread.signal);
    }
}

// The latest gaps a thread saw between the end of a request and the hand-over of the next, and
// the prediction drawn from them: the next gap is as long as their median. At start-up every gap
// counts as none, so the first requests of a burst find the thread awake.
class GapHistory {
public:
    void record(std::int64_t gap) noexcept
    {
        gaps_[next_] = gap;
        next_ = (next_ + 1) % kGapsKept;
    }

    // How long to watch before parking: kWatchLimit when the next request is likely to come
    // within it, else nothing.
    [[nodiscard]] std::chrono::nanoseconds watch() const noexcept
    {
        std::array<std::int64_t, kGapsKept> sorted = gaps_;
        auto middle = sorted.begin() + kGapsKept / 2;
        std::nth_element(sorted.begin(), middle, sorted.end());
        return *middle <= kWatchLimit.count() ? kWatchLimit : std::chrono::nanoseconds::zero();
    }

private:
    std::array<std::int64_t, kGapsKept> gaps_{};
    std::size_t next_ = 0;
};

// The lowest address of the calling thread's stack, 0 when it cannot be told.
std::uintptr_t stackLowEnd() noexcept
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* address = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &address, &size) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<std::uintptr_t>(address) : 0;
}

// Gives the pages of the stack below the current frame back to the system: a deep evaluation
// touches up to the whole stack, and a parked thread would otherwise keep all of it. About two
// microseconds for an untouched stack.
void releaseStackBelowHere(std::uintptr_t stackLow) noexcept
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (stackLow == 0 || page == 0) return;
    volatile char here = 0;
    const std::uintptr_t frame = reinterpret_cast<std::uintptr_t>(&here);
    if (frame - stackLow <= kStackKept + page) return;
    const std::uintptr_t low = (stackLow + page - 1) / page * page;
    const std::uintptr_t high = (frame - kStackKept) / page * page;
    if (high > low) madvise(reinterpret_cast<void*>(low), high - low, MADV_DONTNEED);
}

// Sleeps on the thread's word until a signal replaces kParked, at most until `deadline` when one
// is given; true when a signal came.
bool parkUntilSignal(EvaluationThread& self, const Clock::time_point* deadline) noexcept
{
    for (;;) {
        if (self.signal.load(std::memory_order_acquire) != EvaluationThread::kParked) return true;
        if (deadline == nullptr) {
            waitOnWord(self.signal, EvaluationThread::kParked);
        } else {
            if (Clock::now() >= *deadline) return false;
            waitOnWord(self.signal, EvaluationThread::kParked, *deadline);
        }
    }
}

// Watches for a signal for the time `gaps` predicts, then parks; a kRun is taken (the signal
// returns to kIdle), a kExit stays. The gap before a kRun is recorded.
EvaluationThread::Signal awaitSignal(EvaluationThread& self, std::uintptr_t stackLow,
                                     GapHistory& gaps)
{
    const std::int64_t idleSince = steadyNanoseconds();
    auto take = [&](std::uint32_t signal) {
        if (signal == EvaluationThread::kRun) {
            self.signal.store(EvaluationThread::kIdle, std::memory_order_relaxed);
            gaps.record(self.handedOverAt - idleSince);
        }
        return static_cast<EvaluationThread::Signal>(signal);
    };
    const std::chrono::nanoseconds watch = gaps.watch();
    if (watch.count() > 0) {
        const Clock::time_point until = Clock::now() + watch;
        do {
            for (int round = 0; round < 16; ++round) {
                std::uint32_t signal = self.signal.load(std::memory_order_acquire);
                if (signal != EvaluationThread::kIdle) return take(signal);
                cpuRelax();
            }
        } while (Clock::now() < until);
    }
    std::uint32_t awake = EvaluationThread::kIdle;
    if (!self.signal.compare_exchange_strong(awake, EvaluationThread::kParked,
                                             std::memory_order_acq_rel)) {
        return take(awake);
    }
    // A host that goes on requesting finds the stack as it left it; the pages a deep evaluation
    // touched go back only once the host has gone quiet, since giving them back takes longer than
    // a whole short evaluation.
    const Clock::time_point keepUntil = Clock::now() + kKeepStackFor;
    if (!parkUntilSignal(self, &keepUntil)) {
        releaseStackBelowHere(stackLow);
        (void)parkUntilSignal(self, nullptr);
    }
    return take(self.signal.load(std::memory_order_acquire));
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

// Evaluates the context's request under the evaluation's claim, which beginRequest took, gives the
// claim back, then reports to the host unless the evaluation was stopped by qvStopEvaluation,
// which reports that itself. A 3 without a stop request (a host function's status) is reported
// like any other status.
void runRequest(LibraryContext& ctx) noexcept
{
    ErrorCode status = ErrorCode::kOutOfMemory;
    {
        FailureLocation where;
        if (ctx.workspace != nullptr) status = evaluateRequest(*ctx.workspace, ctx.request, where);
        keepFailure(ctx.lastFailure, status, where);
    }
    EvaluationCallback callback = ctx.callback.load();
    const bool reportedByStop = status == ErrorCode::kStopped && stopRequested();
    releaseClaim(ctx, Claim::kEvaluation);
    if (!reportedByStop && callback != nullptr) callback(toInt(status));
}

EvaluationThread* freeThread(LibraryContext& ctx) noexcept
{
    for (const auto& thread : ctx.evaluationThreads) {
        if (thread->request == 0 && !thread->ended) return thread.get();
    }
    return nullptr;
}

// Marks the request of `self` done; true when the thread is to park for the next one, false when
// it is to end: during shut-down, or when another thread is already parked.
bool finishRequest(LibraryContext& ctx, EvaluationThread& self) noexcept
{
    bool keep = false;
    {
        std::lock_guard lock(ctx.workersMutex);
        self.request = 0;
        keep = !joiningAll && std::none_of(ctx.evaluationThreads.begin(),
                                           ctx.evaluationThreads.end(), [&self](const auto& other) {
                                               return other.get() != &self && other->request == 0 &&
                                                      !other->ended;
                                           });
        if (!keep) self.ended = true;
    }
    ctx.requestEnded.notify_all();
    return keep;
}

void* runThread(void* argument)
{
    // The record stays in the context's list until this thread is joined, or in `orphan`.
    EvaluationThread& self = *static_cast<EvaluationThread*>(argument);
    LibraryContext& ctx = context();
    const std::uintptr_t stackLow = stackLowEnd();
    GapHistory gaps;
    while (awaitSignal(self, stackLow, gaps) == EvaluationThread::kRun) {
        runRequest(ctx);
        if (self.orphan != nullptr) {
            // Shut down from inside the callback: nothing of the context is this thread's now.
            std::shared_ptr<EvaluationThread> record = std::move(self.orphan);
            return nullptr;
        }
        if (!finishRequest(ctx, self)) break;
    }
    return nullptr;
}

// Joins the threads that have left their loop.
void joinEndedThreads(LibraryContext& ctx) noexcept
{
    auto& threads = ctx.evaluationThreads;
    auto ended = std::partition(threads.begin(), threads.end(),
                                [](const auto& thread) { return !thread->ended; });
    for (auto thread = ended; thread != threads.end(); ++thread) {
        pthread_join((*thread)->handle, nullptr);
    }
    threads.erase(ended, threads.end());
}

// True when a thread other than the caller is between its callback and its next park.
bool otherThreadReporting(const LibraryContext& ctx) noexcept
{
    return std::any_of(ctx.evaluationThreads.begin(), ctx.evaluationThreads.end(),
                       [](const auto& thread) {
                           return thread->request != 0 && !isCurrentThread(*thread);
                       });
}

// Starts a thread that runs request number `request` at once. The caller holds the workers mutex.
bool createThread(LibraryContext& ctx, std::uint64_t request, ErrorCode& status)
{
    auto thread = std::make_shared<EvaluationThread>();
    ctx.evaluationThreads.reserve(ctx.evaluationThreads.size() + 1);
    thread->request = request;
    thread->signal.store(EvaluationThread::kRun);

    pthread_attr_t attributes;
    int failed = pthread_attr_init(&attributes);
    if (failed == 0) {
        failed = pthread_attr_setstacksize(&attributes, kWorkerStackSize);
        if (failed == 0) {
            failed = pthread_create(&thread->handle, &attributes, runThread, thread.get());
        }
        pthread_attr_destroy(&attributes);
    }
    if (failed != 0) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    ctx.evaluationThreads.push_back(std::move(thread));  // cannot throw: the room was reserved
    ctx.latestRequest = request;
    status = ErrorCode::kOk;
    return true;
}

bool isRunning(const LibraryContext& ctx, std::uint64_t request, bool& onCurrentThread) noexcept
{
    for (const auto& thread : ctx.evaluationThreads) {
        if (thread->request == request) {
            onCurrentThread = isCurrentThread(*thread);
            return true;
        }
    }
    return false;
}

// The code a non-finite number gets from setStatementNumber, kOk for a finite one.
ErrorCode valueRefusal(double value) noexcept
{
    if (std::isnan(value)) return ErrorCode::kNotANumber;
    if (std::isinf(value)) return value < 0 ? ErrorCode::kMinusInfinity : ErrorCode::kPlusInfinity;
    return ErrorCode::kOk;
}

// The checks made before the first item of a series; the target statement when they pass.
Expression* startSeries(Workspace& workspace, const EvaluationRequest& request, ErrorCode& status)
{
    status = ErrorCode::kPackNotFound;
    if (request.packNameTooLong) return nullptr;
    Pack* pack =
        findPack(workspace.packs, request.packHandle, std::string_view(request.packName.data()));
    if (pack == nullptr) return nullptr;
    status = ErrorCode::kStatementNotFound;
    if (request.statementNameTooLong || request.variableNameTooLong) return nullptr;
    Expression* target = findExpression(*pack, std::string_view(request.statementName.data()));
    if (target == nullptr ||
        findExpression(*pack, std::string_view(request.variableName.data())) == nullptr) {
        return nullptr;
    }
    const SeriesArrays& series = request.series;
    for (std::int32_t i = 0; i < series.count; ++i) {
        status = valueRefusal(series.values[i]);
        if (status != ErrorCode::kOk) return nullptr;
    }
    return target;
}

}  // namespace

void storeRequest(EvaluationRequest& request, std::int32_t packHandle, std::string_view packName,
                  std::string_view statementName) noexcept
{
    request.packHandle = packHandle;
    storeName(request.packName, request.packNameTooLong, packName);
    storeName(request.statementName, request.statementNameTooLong, statementName);
    request.isSeries = false;
}

void storeSeriesRequest(EvaluationRequest& request, std::int32_t packHandle,
                        std::string_view packName, std::string_view target,
                        std::string_view variable, const SeriesArrays& arrays) noexcept
{
    storeRequest(request, packHandle, packName, target);
    storeName(request.variableName, request.variableNameTooLong, variable);
    request.series = arrays;
    request.isSeries = true;
}

ErrorCode evaluateRequest(Workspace& workspace, const EvaluationRequest& request) noexcept
{
    FailureLocation ignored;
    return evaluateRequest(workspace, request, ignored);
}

ErrorCode evaluateRequest(Workspace& workspace, const EvaluationRequest& request,
                          FailureLocation& where) noexcept
{
    // A series reports its own status only: its items are evaluations of their own.
    if (request.isSeries) return evaluateSeries(workspace, request);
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

ErrorCode evaluateSeries(Workspace& workspace, const EvaluationRequest& request) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    Expression* target = startSeries(workspace, request, status);
    if (target == nullptr) return status;
    SeriesRequest series;
    series.packHandle = request.packHandle;
    series.packName = std::string_view(request.packName.data());
    series.pack = findPack(workspace.packs, request.packHandle, series.packName);
    series.target = target;
    series.variable = findExpression(*series.pack, std::string_view(request.variableName.data()));
    series.items = {request.series.values, request.series.count, request.series.results,
                    request.series.statuses};
    series.threads = request.seriesThreads;
    series.stackSize = kWorkerStackSize;
    return evaluateCheckedSeries(workspace, series);
}

bool startWorker(LibraryContext& ctx, ErrorCode& status) noexcept
{
    try {
        const Clock::time_point until = Clock::now() + kWaitForReturningCallback;
        for (;;) {
            std::unique_lock lock(ctx.workersMutex);
            if (joiningAll) {
                status = ErrorCode::kBusy;
                return false;
            }
            joinEndedThreads(ctx);
            if (EvaluationThread* parked = freeThread(ctx)) {
                parked->request = ++ctx.latestRequest;
                // A copy keeps the record alive: once signalled, the thread may run the request,
                // end and be joined before this call has returned.
                std::shared_ptr<EvaluationThread> keep;
                for (const auto& thread : ctx.evaluationThreads) {
                    if (thread.get() == parked) keep = thread;
                }
                lock.unlock();
                keep->handedOverAt = steadyNanoseconds();
                sendSignal(*keep, EvaluationThread::kRun);
                status = ErrorCode::kOk;
                return true;
            }
            if (!otherThreadReporting(ctx) || Clock::now() >= until) {
                return createThread(ctx, ctx.latestRequest + 1, status);
            }
            lock.unlock();
            std::this_thread::yield();
        }
    } catch (const std::exception&) {
        // std::bad_alloc, or std::system_error from a lock that could not be taken
        status = ErrorCode::kOutOfMemory;
        return false;
    }
}

bool waitForLatestRequest(LibraryContext& ctx, std::chrono::milliseconds timeout) noexcept
{
    try {
        std::unique_lock lock(ctx.workersMutex);
        const std::uint64_t latest = ctx.latestRequest;
        if (latest == 0) return false;
        bool onCurrentThread = false;
        if (!isRunning(ctx, latest, onCurrentThread) || onCurrentThread) return true;
        ctx.requestEnded.wait_for(lock, timeout, [&ctx, latest] {
            bool unused = false;
            return !isRunning(ctx, latest, unused);
        });
    } catch (const std::system_error&) {
        // The lock could not be taken: nothing to wait with.
    }
    return true;
}

bool latestRequestRunning(LibraryContext& ctx) noexcept
{
    try {
        std::lock_guard lock(ctx.workersMutex);
        bool unused = false;
        return ctx.latestRequest != 0 && isRunning(ctx, ctx.latestRequest, unused);
    } catch (const std::system_error&) {
        return false;
    }
}

void stopAndJoinWorkers(LibraryContext& ctx) noexcept
{
    std::vector<std::shared_ptr<EvaluationThread>> threads;
    {
        std::lock_guard lock(ctx.workersMutex);
        joiningAll = true;
        threads.swap(ctx.evaluationThreads);
        // A parked thread is told to end; a busy one ends once its request is done.
        for (const auto& thread : threads) {
            if (thread->request == 0 && !thread->ended) {
                sendSignal(*thread, EvaluationThread::kExit);
            }
        }
    }
    // Raised after the latch: a request that cleared the flag before it could only have come
    // while no evaluation ran, and its thread is in the list.
    ctx.stop.store(1);
    for (const auto& thread : threads) {
        if (isCurrentThread(*thread)) {
            thread->orphan = thread;  // shut-down from inside a callback
            pthread_detach(thread->handle);
        } else {
            pthread_join(thread->handle, nullptr);
        }
    }
    std::lock_guard lock(ctx.workersMutex);
    ctx.latestRequest = 0;
    joiningAll = false;
    ctx.stop.store(0);
}

}  // namespace zuzizi
