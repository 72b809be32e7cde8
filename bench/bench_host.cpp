// What a host pays, measured through the exports of the shared library beside muparser in the same
// process. Each row prints its figure and its ratio against the goal it is held to (a ratio of at
// most 1 meets the goal):
//   latency     qvEvaluateExpression -> callback of a one-statement pack, the host waiting on a
//               condition variable: median <= 10 us, p99 <= 50 us
//   one-shot    add + first evaluation of a fresh 1 000-statement pack, per statement, vs muparser
//               SetExpr + Eval of the same texts: >= 38x faster
//   sum200      t=1*a+2*a+...+200*a, add + first evaluation, vs muparser: >= 40x faster
//   repeated    evaluation of an unchanged 1 000-statement pack, per statement, vs muparser Eval of
//               the parsed expressions: <= 1x
//   sweep       qvSetExpressionCte then evaluation of that pack, per statement: <= 2x muparser Eval
//   integral    fq(x)=exp(-x*x)*sin(x), 2^19+1 trapezoid evaluations, per evaluation: <= 10x native
//   series      qvEvaluateSeries of a one-statement target over 1e5 items, per item, vs muparser's
//               bulk Eval(results, n): <= 1.5x (muparser's bulk mode runs on OpenMP threads:
//               OMP_NUM_THREADS=1 gives its single-thread figure)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "zuzizi/zuzizi.h"

#if ZUZIZI_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStatements = 1000;
constexpr int kSeriesItems = 100000;

// The host side of an evaluation: the callback stores the status and wakes the waiting host,
// notifying after the unlock so the woken thread does not block on the mutex again.
struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::int32_t status = 0;
};

Completion completion;

void onEvaluated(std::int32_t status)
{
    {
        std::lock_guard lock(completion.mutex);
        completion.status = status;
        completion.finished = true;
    }
    completion.done.notify_one();
}

void arm()
{
    std::lock_guard lock(completion.mutex);
    completion.finished = false;
}

std::int32_t awaitCompletion()
{
    std::unique_lock lock(completion.mutex);
    completion.done.wait(lock, [] { return completion.finished; });
    return completion.status;
}

void fail(const char* what, std::int32_t status)
{
    std::fprintf(stderr, "bench_host: %s gave %d\n", what, static_cast<int>(status));
    std::exit(1);
}

void check(const char* what, std::int32_t status)
{
    if (status != 0) fail(what, status);
}

// Evaluates the pack through `target` and waits for the callback; its status must be `expected`.
void evaluate(std::int32_t handle, const char* pack, const char* target, std::int32_t expected = 0)
{
    arm();
    check("qvEvaluateExpression", qvEvaluateExpression(onEvaluated, handle, pack, target));
    std::int32_t status = awaitCompletion();
    if (status != expected) fail(target, status);
}

// The statement texts of the large packs: each reads the variables a, b and c.
std::string statementBody(int i)
{
    return "(a+" + std::to_string(i) + ")*b-c/(a+" + std::to_string(i % 7 + 1) + ")+sqrt(b*" +
           std::to_string(i + 1) + ")";
}

std::string statementName(int i)
{
    std::string name = "s";
    name += std::to_string(i);
    return name;
}

std::string largePackText()
{
    std::string text = "a=1.5;b=2.5;c=0.5";
    for (int i = 0; i < kStatements; ++i) {
        text.append(";").append(statementName(i)).append("=").append(statementBody(i));
    }
    return text;
}

std::string sumBody()
{
    std::string text;
    for (int i = 1; i <= 200; ++i) {
        if (i > 1) text += "+";
        text += std::to_string(i) + "*a";
    }
    return text;
}

double percentile(std::vector<double>& samples, double fraction)
{
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(fraction * (samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

void BM_Latency(benchmark::State& state)
{
    check("qvDeclarePack", qvDeclarePack(1, "latency"));
    check("qvAddExpression", qvAddExpression(1, "latency", "r=1+2"));
    std::vector<double> samples;
    samples.reserve(1 << 20);
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        evaluate(1, "latency", "r");
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    double median = percentile(samples, 0.5);
    double p99 = percentile(samples, 0.99);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["median_vs_goal"] = median / 10.0;
    state.counters["p99_vs_goal"] = p99 / 50.0;
    check("qvDeletePack", qvDeletePack(1, "latency"));
}
BENCHMARK(BM_Latency)->UseRealTime()->MinTime(2.0);

#if ZUZIZI_HAVE_MUPARSER

// The variables a, b and c, with the values the packs give them.
struct MuVariables {
    double a = 1.5;
    double b = 2.5;
    double c = 0.5;

    void define(mu::Parser& parser)
    {
        parser.DefineVar("a", &a);
        parser.DefineVar("b", &b);
        parser.DefineVar("c", &c);
    }
};

// muparser's SetExpr + Eval of one statement body, in ns.
double muparserOneShotNs(const std::vector<std::string>& bodies)
{
    MuVariables variables;
    mu::Parser parser;
    variables.define(parser);
    double sink = 0.0;
    const int rounds = 20;
    Clock::time_point start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& body : bodies) {
            parser.SetExpr(body);
            sink += parser.Eval();
        }
    }
    double total = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    benchmark::DoNotOptimize(sink);
    return total / (rounds * static_cast<double>(bodies.size()));
}

// muparser's Eval of already parsed statement bodies, in ns per statement.
double muparserEvalNs(const std::vector<std::string>& bodies)
{
    MuVariables variables;
    std::vector<mu::Parser> parsers(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        variables.define(parsers[i]);
        parsers[i].SetExpr(bodies[i]);
        parsers[i].Eval();
    }
    double sink = 0.0;
    const int rounds = 2000;
    Clock::time_point start = Clock::now();
    for (int round = 0; round < rounds; ++round) {
        variables.a = 1.5 + round * 1e-6;
        for (mu::Parser& parser : parsers) sink += parser.Eval();
    }
    double total = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    benchmark::DoNotOptimize(sink);
    return total / (rounds * static_cast<double>(bodies.size()));
}

std::vector<std::string> largePackBodies()
{
    std::vector<std::string> bodies;
    for (int i = 0; i < kStatements; ++i) bodies.push_back(statementBody(i));
    return bodies;
}

#endif

void reportAgainstMuparser(benchmark::State& state, double oursNs, double muparserNs,
                           double goalRatio, bool fasterIsGoal)
{
    state.counters["ns_per_item"] = oursNs;
    state.counters["muparser_ns"] = muparserNs;
    if (muparserNs <= 0.0) return;
    if (fasterIsGoal) {
        // The goal is to be `goalRatio` times faster than muparser.
        state.counters["speedup_vs_muparser"] = muparserNs / oursNs;
        state.counters["vs_goal"] = goalRatio / (muparserNs / oursNs);
    } else {
        state.counters["ratio_to_muparser"] = oursNs / muparserNs;
        state.counters["vs_goal"] = (oursNs / muparserNs) / goalRatio;
    }
}

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void BM_OneShot(benchmark::State& state)
{
    const std::string text = largePackText();
    const std::string last = statementName(kStatements - 1);
    double totalNs = 0.0;
    std::int32_t handle = 100;
    for (auto _ : state) {
        ++handle;
        Clock::time_point start = Clock::now();
        check("qvDeclarePack", qvDeclarePack(handle, "oneshot"));
        check("qvAddExpression", qvAddExpression(handle, "oneshot", text.c_str()));
        evaluate(handle, "oneshot", last.c_str());
        totalNs += elapsedNs(start);
        state.PauseTiming();
        check("qvDeletePack", qvDeletePack(handle, "oneshot"));
        state.ResumeTiming();
    }
    double muparserNs = 0.0;
#if ZUZIZI_HAVE_MUPARSER
    muparserNs = muparserOneShotNs(largePackBodies());
#endif
    double ours = totalNs / (static_cast<double>(state.iterations()) * kStatements);
    reportAgainstMuparser(state, ours, muparserNs, 38.0, true);
}
BENCHMARK(BM_OneShot)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Sum200(benchmark::State& state)
{
    const std::string body = sumBody();
    const std::string text = "a=1.5;t=" + body;
    double totalNs = 0.0;
    std::int32_t handle = 100;
    for (auto _ : state) {
        ++handle;
        Clock::time_point start = Clock::now();
        check("qvDeclarePack", qvDeclarePack(handle, "sum"));
        check("qvAddExpression", qvAddExpression(handle, "sum", text.c_str()));
        evaluate(handle, "sum", "t");
        totalNs += elapsedNs(start);
        state.PauseTiming();
        check("qvDeletePack", qvDeletePack(handle, "sum"));
        state.ResumeTiming();
    }
    double muparserNs = 0.0;
#if ZUZIZI_HAVE_MUPARSER
    muparserNs = muparserOneShotNs({body});
#endif
    reportAgainstMuparser(state, totalNs / static_cast<double>(state.iterations()), muparserNs,
                          40.0, true);
}
BENCHMARK(BM_Sum200)->UseRealTime()->Unit(benchmark::kMicrosecond);

void declareLargePack()
{
    check("qvDeclarePack", qvDeclarePack(2, "large"));
    check("qvAddExpression", qvAddExpression(2, "large", largePackText().c_str()));
}

void BM_RepeatedMeasured(benchmark::State& state, bool sweep)
{
    declareLargePack();
    const std::string last = statementName(kStatements - 1);
    evaluate(2, "large", last.c_str());
    double totalNs = 0.0;
    double a = 1.5;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (sweep) {
            a += 1e-6;
            check("qvSetExpressionCte", qvSetExpressionCte(2, "large", "a", a));
        }
        evaluate(2, "large", last.c_str());
        totalNs += elapsedNs(start);
    }
    check("qvDeletePack", qvDeletePack(2, "large"));
    double muparserNs = 0.0;
#if ZUZIZI_HAVE_MUPARSER
    muparserNs = muparserEvalNs(largePackBodies());
#endif
    double ours = totalNs / (static_cast<double>(state.iterations()) * kStatements);
    reportAgainstMuparser(state, ours, muparserNs, sweep ? 2.0 : 1.0, false);
}
BENCHMARK_CAPTURE(BM_RepeatedMeasured, repeated, false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RepeatedMeasured, sweep, true)->UseRealTime()->Unit(benchmark::kMillisecond);

// The trapezoid stages 1..20 of the integral over [0, 2], as the library computes them: 2^19 + 1
// evaluations of the integrand.
double nativeTrapezoid(double lower, double upper, int stages)
{
    auto f = [](double x) { return std::exp(-x * x) * std::sin(x); };
    double value = (upper - lower) * (f(upper) + f(lower)) * 0.5;
    for (int n = 2; n <= stages; ++n) {
        const std::uint64_t points = std::uint64_t{1} << (n - 2);
        const double e = 1.0 / static_cast<double>(points);
        const double del = (upper - lower) * e;
        double x = lower + del * 0.5;
        double sum = 0.0;
        for (std::uint64_t k = 0; k < points; ++k) {
            sum = sum + f(x);
            x = x + del;
        }
        value = ((upper - lower) * e * sum + value) * 0.5;
    }
    return value;
}

constexpr int kIntegralStages = 20;
constexpr double kIntegralEvaluations = (1 << (kIntegralStages - 1)) + 1;

void BM_Integral(benchmark::State& state)
{
    check("qvSetAngleMode", qvSetAngleMode(0));
    // A tolerance no stage meets: every one of the stages runs, then the stage limit is reported.
    check("qvSetIntegrationMethod", qvSetIntegrationMethod(0, 2.3e-15, kIntegralStages, 5));
    check("qvDeclareFunction", qvDeclareFunction("fq(x)=exp(-x*x)*sin(x)"));
    check("qvDeclarePack", qvDeclarePack(3, "integral"));
    check("qvAddExpression", qvAddExpression(3, "integral", "r=fq$(0,2)"));
    const std::int32_t stageLimit = 1540;
    double totalNs = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        evaluate(3, "integral", "r", stageLimit);
        totalNs += elapsedNs(start);
    }
    Clock::time_point start = Clock::now();
    const int rounds = 20;
    double sink = 0.0;
    for (int round = 0; round < rounds; ++round) {
        sink += nativeTrapezoid(0.0, 2.0 + round * 1e-9, kIntegralStages);
    }
    benchmark::DoNotOptimize(sink);
    double nativeNs = elapsedNs(start) / (rounds * kIntegralEvaluations);
    double ours = totalNs / (static_cast<double>(state.iterations()) * kIntegralEvaluations);
    state.counters["ns_per_item"] = ours;
    state.counters["native_ns"] = nativeNs;
    state.counters["ratio_to_native"] = ours / nativeNs;
    state.counters["vs_goal"] = ours / nativeNs / 10.0;
    check("qvDeletePack", qvDeletePack(3, "integral"));
    check("qvDeleteFunction", qvDeleteFunction("fq"));
    check("qvSetIntegrationMethod", qvSetIntegrationMethod(1, 1e-05, 20, 5));
    check("qvSetAngleMode", qvSetAngleMode(1));
}
BENCHMARK(BM_Integral)->UseRealTime()->Unit(benchmark::kMillisecond);

// The series row: a one-statement target over kSeriesItems values of its variable.
void BM_Series(benchmark::State& state)
{
    check("qvDeclarePack", qvDeclarePack(4, "series"));
    check("qvAddExpression", qvAddExpression(4, "series", "a=0;r=(a+1)*(a-2)/3"));
    std::vector<double> values(kSeriesItems);
    for (int i = 0; i < kSeriesItems; ++i) values[i] = 0.001 * i;
    std::vector<double> results(kSeriesItems);
    std::vector<std::int32_t> statuses(kSeriesItems);
    double totalNs = 0.0;
    for (auto _ : state) {
        arm();
        Clock::time_point start = Clock::now();
        check("qvEvaluateSeries",
              qvEvaluateSeries(onEvaluated, 4, "series", "r", "a", values.data(), kSeriesItems,
                               results.data(), statuses.data()));
        check("series callback", awaitCompletion());
        totalNs += elapsedNs(start);
    }
    check("qvDeletePack", qvDeletePack(4, "series"));
    double muparserNs = 0.0;
#if ZUZIZI_HAVE_MUPARSER
    std::vector<double> bulk(kSeriesItems);
    mu::Parser parser;
    parser.DefineVar("a", values.data());
    parser.SetExpr("(a+1)*(a-2)/3");
    const int rounds = 50;
    Clock::time_point start = Clock::now();
    for (int round = 0; round < rounds; ++round) parser.Eval(bulk.data(), kSeriesItems);
    muparserNs = elapsedNs(start) / (rounds * static_cast<double>(kSeriesItems));
    benchmark::DoNotOptimize(bulk.data());
#endif
    double ours = totalNs / (static_cast<double>(state.iterations()) * kSeriesItems);
    reportAgainstMuparser(state, ours, muparserNs, 1.5, false);
}
BENCHMARK(BM_Series)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
