// The hand-over of requests to the evaluation worker: whether the worker is watching for the next
// request, about to park or parked, every request reaches it and reports. The host alternates
// between waiting on a condition variable and watching a flag, with gaps around the worker's watch
// and, now and then, beyond the time after which a parked worker gives its stack back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "zuzizi/zuzizi.h"

namespace {

using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kRequests = 20000;
#else
constexpr int kRequests = 50000;
#endif

std::mutex mutex;
std::condition_variable arrived;
std::atomic<int> reports{0};
std::atomic<int> lastStatus{-1};

// Notifies under the lock: once the host holds it after a report, the callback is done with both,
// and they may be destroyed at exit.
void onReport(int32_t status)
{
    std::lock_guard lock(mutex);
    lastStatus = status;
    ++reports;
    arrived.notify_one();
}

// Waits for report number `count`, asleep or watching; false when it has not come in a minute,
// far beyond any hand-over.
bool awaitReport(int count, bool watch)
{
    const Clock::time_point limit = Clock::now() + std::chrono::minutes(1);
    if (watch) {
        while (reports.load() < count) {
            if (Clock::now() > limit) return false;
        }
        return true;
    }
    std::unique_lock lock(mutex);
    return arrived.wait_until(lock, limit, [count] { return reports.load() >= count; });
}

void busyWait(std::chrono::microseconds gap)
{
    const Clock::time_point until = Clock::now() + gap;
    while (Clock::now() < until) {
    }
}

TEST(WorkerHandOver, EveryRequestReportsWhateverTheGap)
{
    ASSERT_EQ(qvDeclarePack(0, "H"), 0);
    ASSERT_EQ(qvAddExpression(0, "H", "n=n+1"), 0);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> gapUs(0, 40);
    std::uniform_int_distribution<int> percent(0, 99);
    reports = 0;
    for (int i = 1; i <= kRequests; ++i) {
        ASSERT_EQ(qvEvaluateExpression(onReport, 0, "H", "n"), 0) << i;
        const bool watch = percent(engine) < 50;
        ASSERT_TRUE(awaitReport(i, watch)) << "request " << i << " never reported";
        ASSERT_EQ(lastStatus, 0);
        // The worker's gap history sees short gaps, gaps around its watch and, rarely, a pause
        // long enough for a parked worker to give its stack back.
        const int roll = percent(engine);
        if (roll == 0 && i % 100 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        } else if (roll < 30) {
            busyWait(std::chrono::microseconds(gapUs(engine)));
        } else if (roll < 35) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(engine)));
        }
    }
    // The callback of the last request may still be returning; the value is read once idle.
    while (qvGetNumPacks() == -1) std::this_thread::yield();
    { std::lock_guard lock(mutex); }
    double n = 0;
    ASSERT_EQ(qvGetValue(0, "H", "n", &n), 0);
    EXPECT_EQ(n, kRequests);
    EXPECT_EQ(qvDeletePack(0, "H"), 0);
}

}  // namespace
