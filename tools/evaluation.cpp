// Runs one evaluation on the library's worker and waits for its callback.
#include "evaluation.h"

#include <unistd.h>
#include <zuzizi/zuzizi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace zuzizi::calc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kIndicatorDelay = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kIdleWait = std::chrono::seconds(5);

// The state one evaluation shares with the callback, which runs on the worker thread (or on
// this thread, from qvStopEvaluation). `waiting` keeps a late callback of a stopped evaluation
// from being taken for the result of a later one.
struct Completion {
    std::mutex mutex;
    std::condition_variable finished;
    bool waiting = false;
    bool done = false;
    std::int32_t status = 0;
};

Completion completion;
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler sets this flag");

void onEvaluated(std::int32_t status)
{
    std::lock_guard<std::mutex> lock(completion.mutex);
    if (!completion.waiting || completion.done) return;
    completion.done = true;
    completion.status = status;
    completion.finished.notify_all();
}

extern "C" void onInterrupt(int)
{
    interruptRequested.store(true);
}

// Routes SIGINT to onInterrupt while it lives and puts the previous handling back afterwards.
class InterruptScope {
public:
    InterruptScope()
    {
        interruptRequested.store(false);
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    struct sigaction previous_ {};
};

// Shows the elapsed time on standard error, overwriting its own line, and wipes it at the end.
class ElapsedIndicator {
public:
    ElapsedIndicator() : terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}
    ~ElapsedIndicator()
    {
        if (shown_) std::fputs("\r\033[K", stderr);
    }
    ElapsedIndicator(const ElapsedIndicator&) = delete;
    ElapsedIndicator& operator=(const ElapsedIndicator&) = delete;

    void update()
    {
        Clock::duration elapsed = Clock::now() - start_;
        if (!terminal_ || elapsed < kIndicatorDelay) return;
        long tenths = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100);
        std::fprintf(stderr, "\revaluating... %ld.%ld s (Ctrl-C stops)", tenths / 10, tenths % 10);
        shown_ = true;
    }

private:
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_;
};

// Waits for the callback. qvStopEvaluation calls back on this thread, so the lock is released
// before it is called.
std::int32_t awaitCompletion()
{
    ElapsedIndicator indicator;
    bool stopRequested = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(completion.mutex);
            if (completion.finished.wait_for(lock, kPollInterval, [] { return completion.done; })) {
                completion.waiting = false;
                return completion.status;
            }
        }
        if (interruptRequested.load() && !stopRequested) {
            stopRequested = true;
            qvStopEvaluation();
        }
        indicator.update();
    }
}

}  // namespace

std::int32_t evaluatePack(const std::string& pack, const std::string& target)
{
    {
        std::lock_guard<std::mutex> lock(completion.mutex);
        completion.waiting = true;
        completion.done = false;
    }
    InterruptScope interrupts;
    std::int32_t started = qvEvaluateExpression(onEvaluated, 0, pack.c_str(), target.c_str());
    if (started == QV_BUSY && waitUntilIdle()) {
        started = qvEvaluateExpression(onEvaluated, 0, pack.c_str(), target.c_str());
    }
    if (started != QV_OK) {
        std::lock_guard<std::mutex> lock(completion.mutex);
        completion.waiting = false;
        return started;
    }
    std::int32_t status = awaitCompletion();
    // A stopped worker may still run for a while; let it finish before the next request.
    if (status == QV_STOPPED) (void)waitUntilIdle();
    return status;
}

bool waitUntilIdle()
{
    // The guarded count answers -1 exactly while an evaluation runs.
    Clock::time_point deadline = Clock::now() + kIdleWait;
    while (qvGetNumPacks() < 0) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace zuzizi::calc
