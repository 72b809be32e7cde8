// A series shared over threads, through the exports of the shared library, beside muparser's bulk
// mode on the same number of OpenMP threads in the same process: 10^7 items of
// sin(x)*exp(-(x^2)) (radians in both) on 1, 2, 4 and 8 threads. Goals, printed as ratios (at most
// 1 meets the goal):
//   scaling     N threads at least 0.8 x N times as fast as one: (0.8 N t_N) / t_1 <= 1
//   vs muparser each thread count ahead of muparser's bulk mode on as many threads: t_N / mu_N <= 1
// Pin the program to free cores (taskset -c 0-7 bench_parallel) so that N threads find N cores.
// On a machine that other work keeps busy the wall times say little about scaling; the processor
// time of all threads per item (getrusage) does: N threads meet 0.8 x N on N free cores exactly
// when they spend at most 1.25 times the one thread's processor time, the "work ratio".
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "host_completion.h"
#include "zuzizi/zuzizi.h"

#if ZUZIZI_HAVE_MUPARSER
#include <muParser.h>
#include <omp.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kItems = 10000000;
constexpr int kThreadCounts[] = {1, 2, 4, 8};

using bench::arm;
using bench::awaitCompletion;
using bench::onEvaluated;

void check(const char* what, std::int32_t status)
{
    if (status == 0) return;
    std::fprintf(stderr, "bench_parallel: %s gave %d\n", what, static_cast<int>(status));
    std::exit(1);
}

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The threads of this process, from /proc.
int processThreads()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

struct Data {
    std::vector<double> values;
    std::vector<double> results;
    std::vector<std::int32_t> statuses;
    std::vector<double> bulk;
    Data() : values(kItems), results(kItems), statuses(kItems), bulk(kItems)
    {
        for (std::int32_t i = 0; i < kItems; ++i) values[i] = -4.0 + 8.0 * i / kItems;
    }
};

Data& data()
{
    static Data shared;
    return shared;
}

struct Figures {
    double oursNs = 0.0;      // per item
    double oursCpuNs = 0.0;   // per item, the processor time of every thread of the process
    double muparserNs = 0.0;  // per item
    double largestDifference = 0.0;
};
std::map<int, Figures> figures;

void setUpPack()
{
    static bool done = false;
    if (done) return;
    done = true;
    check("qvSetAngleMode", qvSetAngleMode(0));
    check("qvDeclarePack", qvDeclarePack(0, "sweep"));
    check("qvAddExpression", qvAddExpression(0, "sweep", "x=0;r=sin(x)*exp(-(x^2))"));
}

double processCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ns = [](const timeval& t) { return t.tv_sec * 1e9 + t.tv_usec * 1e3; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

double lastCpuNs = 0.0;  // of the latest runOurs, per item

double runOurs(int threads)
{
    Data& d = data();
    check("qvSetSeriesThreads", qvSetSeriesThreads(threads));
    arm();
    const double cpuStart = processCpuNs();
    const Clock::time_point start = Clock::now();
    check("qvEvaluateSeries", qvEvaluateSeries(onEvaluated, 0, "sweep", "r", "x", d.values.data(),
                                               kItems, d.results.data(), d.statuses.data()));
    check("series callback", awaitCompletion());
    const double wall = elapsedNs(start) / kItems;
    lastCpuNs = (processCpuNs() - cpuStart) / kItems;
    return wall;
}

#if ZUZIZI_HAVE_MUPARSER
double runMuparser(int threads)
{
    Data& d = data();
    omp_set_num_threads(threads);
    mu::Parser parser;
    parser.DefineVar("x", d.values.data());
    parser.SetExpr("sin(x)*exp(-(x^2))");
    const Clock::time_point start = Clock::now();
    parser.Eval(d.bulk.data(), kItems);
    return elapsedNs(start) / kItems;
}
#endif

void BM_ParallelSeries(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    setUpPack();
    Figures& f = figures[threads];
    double ours = 0.0;
    double cpu = 0.0;
    double mu = 0.0;
    for (auto _ : state) {
        ours += runOurs(threads);
        cpu += lastCpuNs;
#if ZUZIZI_HAVE_MUPARSER
        mu += runMuparser(threads);
#endif
    }
    const auto rounds = static_cast<double>(state.iterations());
    f.oursNs = ours / rounds;
    f.oursCpuNs = cpu / rounds;
    f.muparserNs = mu / rounds;
    Data& d = data();
    for (std::int32_t i = 0; i < kItems; ++i) {
        if (d.statuses[i] != 0) check("an item", d.statuses[i]);
#if ZUZIZI_HAVE_MUPARSER
        const double scale = std::max(std::fabs(d.bulk[i]), 1e-300);
        f.largestDifference =
            std::max(f.largestDifference, std::fabs(d.results[i] - d.bulk[i]) / scale);
#endif
    }
    state.counters["ns_per_item"] = f.oursNs;
    state.counters["muparser_ns_per_item"] = f.muparserNs;
}
BENCHMARK(BM_ParallelSeries)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void printSummary()
{
    const auto one = figures.find(1);
    if (one == figures.end() || one->second.oursNs <= 0.0) return;
    check("qvSetSeriesThreads", qvSetSeriesThreads(0));
    std::printf("\nitems %d, processors this process may run on %d\n", kItems,
                qvGetSeriesThreads());
    std::printf("%7s %10s %8s %9s %12s %11s %12s %9s %10s\n", "threads", "ns/item", "speedup",
                "scaling", "cpu ns/item", "work ratio", "muparser ns", "vs mu", "rel. diff");
    for (const auto& [threads, f] : figures) {
        const double speedup = one->second.oursNs / f.oursNs;
        const double scaling = 0.8 * threads / speedup;  // <= 1 meets >= 0.8 N
        // <= 1 meets 0.8 N on N free cores: at most 1.25 times the processor time of one thread.
        const double work = f.oursCpuNs / (1.25 * one->second.oursCpuNs);
        const double versus = f.muparserNs > 0.0 ? f.oursNs / f.muparserNs : 0.0;
        std::printf("%7d %10.2f %8.2f %9.3f %12.2f %11.3f %12.2f %9.3f %10.3g\n", threads, f.oursNs,
                    speedup, scaling, f.oursCpuNs, work, f.muparserNs, versus, f.largestDifference);
    }
    std::printf("scaling, work ratio and vs mu are goal ratios: at most 1 meets the goal\n");
#if ZUZIZI_HAVE_MUPARSER
    // muparser's bulk mode forks an OpenMP team: the threads it leaves behind show that it did.
    omp_set_num_threads(8);
    const int before = processThreads();
    (void)runMuparser(8);
    std::printf(
        "muparser bulk mode on omp_set_num_threads(8): %d threads in the process after its "
        "Eval (%d before the last run)\n",
        processThreads(), before);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
#if ZUZIZI_HAVE_MUPARSER
    // Counted before any OpenMP team exists: the teams muparser forks are the difference.
    const int threadsAtStart = processThreads();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#if ZUZIZI_HAVE_MUPARSER
    std::printf(
        "\nthreads at start %d; after the runs %d (the evaluation worker and the OpenMP team)\n",
        threadsAtStart, processThreads());
#endif
    printSummary();
    return 0;
}
