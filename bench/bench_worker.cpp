// What the evaluation worker costs a host, through the exports of the shared library. Each row
// prints its figure and its ratio against the goal it is held to (a ratio of at most 1 meets it):
//   cpu/<gap>   the worker thread's CPU time per request of a one-statement pack, the host
//               requesting again <gap> microseconds after each callback (0, 100, 1 000, 16 000):
//               at most the request's own work plus 20 us. The own work is the worker's CPU per
//               item of a series over the same statement, which has no wait between items. Beside
//               it, host_cold_step_us is the host thread's own CPU for a qvSetExpressionCte and a
//               qvGetValue made after the same gap: what any thread that waited pays to come
//               back to cold caches, which the worker pays too after a long gap.
//   latency/<w> requests back to back, the host waiting for each callback on a condition variable
//               (w=0) or watching a flag (w=1, the next request then follows the callback at
//               once): the median from the request to the callback's first instruction, and to
//               the host's wake-up, each <= 5 us. With w=0 the host's own wake-up by the kernel
//               is part of the second figure and of the gap the worker sees.
// The worker's CPU time is read by the callback, on the worker thread, from its own CPU clock: the
// difference between two callbacks on the same thread is what the thread spent between them,
// watching, parked or evaluating.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kOverheadGoalUs = 20.0;
constexpr double kLatencyGoalUs = 5.0;

double threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The host side of an evaluation: the callback notes its thread, its CPU clock and the time it
// began, then wakes the waiting host (notifying after the unlock).
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<bool> finished{false};
    std::int32_t status = 0;
    pthread_t thread{};
    double cpuNs = 0;
    Clock::time_point entered;
};

Completion completion;

void onEvaluated(std::int32_t status)
{
    const Clock::time_point entered = Clock::now();
    const double cpu = threadCpuNs();
    {
        std::lock_guard lock(completion.mutex);
        completion.status = status;
        completion.thread = pthread_self();
        completion.cpuNs = cpu;
        completion.entered = entered;
        completion.finished.store(true, std::memory_order_release);
    }
    completion.done.notify_one();
}

void fail(const char* what, std::int32_t status)
{
    std::fprintf(stderr, "bench_worker: %s gave %d\n", what, static_cast<int>(status));
    std::exit(1);
}

void check(const char* what, std::int32_t status)
{
    if (status != 0) fail(what, status);
}

// One request and its callback, as the callback saw it.
struct Report {
    pthread_t thread;
    double cpuNs;
    Clock::time_point entered;
};

// Requests an evaluation through `target` and waits for its callback, asleep on the condition
// variable or, when `watch`, awake on the flag.
Report request(const char* target, bool watch = false)
{
    {
        std::lock_guard lock(completion.mutex);
        completion.finished = false;
    }
    check("qvEvaluateExpression", qvEvaluateExpression(onEvaluated, 1, "worker", target));
    if (watch) {
        while (!completion.finished.load(std::memory_order_acquire)) {
        }
    }
    std::unique_lock lock(completion.mutex);
    completion.done.wait(lock, [] { return completion.finished.load(); });
    if (completion.status != 0) fail(target, completion.status);
    return {completion.thread, completion.cpuNs, completion.entered};
}

// Waits `gap` after a callback: a busy wait for the short gaps, a sleep for the long one. Only the
// worker's CPU is measured, so the host may burn its own.
void waitGap(std::chrono::microseconds gap)
{
    if (gap.count() == 0) return;
    if (gap >= std::chrono::milliseconds(5)) {
        std::this_thread::sleep_for(gap);
        return;
    }
    const Clock::time_point until = Clock::now() + gap;
    while (Clock::now() < until) {
    }
}

void setUpPack()
{
    (void)qvDeletePack(1, "worker");
    check("qvDeclarePack", qvDeclarePack(1, "worker"));
    check("qvAddExpression", qvAddExpression(1, "worker", "x=1;r=x*2+1"));
}

// The worker's CPU per item of a series over r: its own work, with no wait between items.
double workPerItemUs()
{
    constexpr int kItems = 20000;
    std::vector<double> values(kItems, 1.0);
    std::vector<double> results(kItems);
    std::vector<std::int32_t> statuses(kItems);
    const Report before = request("r");
    {
        std::lock_guard lock(completion.mutex);
        completion.finished = false;
    }
    check("qvEvaluateSeries", qvEvaluateSeries(onEvaluated, 1, "worker", "r", "x", values.data(),
                                               kItems, results.data(), statuses.data()));
    std::unique_lock lock(completion.mutex);
    completion.done.wait(lock, [] { return completion.finished.load(); });
    if (completion.status != 0) fail("series", completion.status);
    if (pthread_equal(completion.thread, before.thread) == 0) return -1;
    return (completion.cpuNs - before.cpuNs) / kItems / 1e3;
}

void BM_WorkerCpu(benchmark::State& state)
{
    setUpPack();
    const std::chrono::microseconds gap(state.range(0));
    const double work = workPerItemUs();
    Report last = request("r");
    double cpu = 0;
    std::int64_t counted = 0;
    for (auto _ : state) {
        waitGap(gap);
        const Report now = request("r");
        if (pthread_equal(now.thread, last.thread) != 0) {
            cpu += now.cpuNs - last.cpuNs;
            ++counted;
        }
        last = now;
    }
    double coldStep = 0;
    constexpr int kColdSteps = 50;
    for (int i = 0; i < kColdSteps; ++i) {
        waitGap(gap);
        const double before = threadCpuNs();
        double value = 0;
        check("qvSetExpressionCte", qvSetExpressionCte(1, "worker", "x", 1));
        check("qvGetValue", qvGetValue(1, "worker", "x", &value));
        coldStep += threadCpuNs() - before;
    }
    state.counters["host_cold_step_us"] = coldStep / kColdSteps / 1e3;
    const double perRequest = counted > 0 ? cpu / static_cast<double>(counted) / 1e3 : -1;
    state.counters["cpu_us"] = perRequest;
    state.counters["work_us"] = work;
    state.counters["overhead_us"] = perRequest - work;
    state.counters["overhead_vs_goal"] = (perRequest - work) / kOverheadGoalUs;
    state.counters["same_thread"] = static_cast<double>(counted);
    check("qvDeletePack", qvDeletePack(1, "worker"));
}
BENCHMARK(BM_WorkerCpu)->Arg(0)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerCpu)->Arg(100)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerCpu)->Arg(1000)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerCpu)->Arg(16000)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

double median(std::vector<double>& samples)
{
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

void BM_WorkerLatency(benchmark::State& state)
{
    setUpPack();
    const bool watch = state.range(0) != 0;
    std::vector<double> toCallback;
    std::vector<double> toHost;
    toCallback.reserve(1 << 20);
    toHost.reserve(1 << 20);
    (void)request("r");
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Report report = request("r", watch);
        const Clock::time_point woken = Clock::now();
        toCallback.push_back(std::chrono::duration<double, std::micro>(report.entered - start).count());
        toHost.push_back(std::chrono::duration<double, std::micro>(woken - start).count());
    }
    const double callback = median(toCallback);
    const double host = median(toHost);
    state.counters["to_callback_us"] = callback;
    state.counters["to_callback_vs_goal"] = callback / kLatencyGoalUs;
    state.counters["to_host_us"] = host;
    state.counters["to_host_vs_goal"] = host / kLatencyGoalUs;
    check("qvDeletePack", qvDeletePack(1, "worker"));
}
BENCHMARK(BM_WorkerLatency)->Arg(0)->Arg(1)->UseRealTime()->MinTime(2.0)->Unit(
    benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
