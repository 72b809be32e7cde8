// Repeated evaluation through the exports: an unchanged 1 000-statement pack, a parameter sweep
// with qvSetExpressionCte, and an integral of a user function, beside muparser's Eval of the
// parsed expressions and a native loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "api/context.h"
#include "api/platform.h"
#include "evaluation/driver.h"
#include "zuzizi/zuzizi.h"

#if ZUZIZI_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

// Counts the four parameters too: they are statements 0 to 3, and s4 to s999 are the other 996.
constexpr int kStatements = 1000;
// Each benchmark runs five times, so that the median compared at the end drops single slow runs.
constexpr int kRepetitions = 5;
// Trapezoid stage n adds 2^(n-2) points to the 2 of the first: 20 stages evaluate 2^19 + 1.
constexpr int kTrapezoidStages = 20;
// Must be changed together with kTrapezoidStages: 2^19 + 1 = 524289. The item counts of both
// integral rows and the native loop's step depend on it.
constexpr double kTrapezoidPoints = 524289.0;

// The right side of statement i (4 <= i < kStatements) after the four parameters a, b, c, d.
std::string bodyOf(int i)
{
    // With the pack's values a*b+c/d is 3.75 + 7 = 10.75, so s4 gives 6.75. The subtracted index
    // makes every text different.
    std::string body = "a*b+c/d-";
    body.append(std::to_string(i));
    return body;
}

// Joins the statements with ";" and puts the parameters first, since every later right side reads
// them.
std::string packText()
{
    std::string text = "a=1.5;b=2.5;c=3.5;d=0.5";
    for (int i = 4; i < kStatements; ++i) {
        text.append(";s").append(std::to_string(i)).append("=").append(bodyOf(i));
    }
    return text;
}

// The final statement, s999, is the target of each evaluation of the large pack. The string is
// static, so its c_str() stays valid while a worker handles the request.
const std::string& lastName()
{
    static const std::string name = std::string("s").append(std::to_string(kStatements - 1));
    return name;
}

// Number of finished requests. It only grows, and a waiter detects completion by seeing it differ
// from the value read before its request.
std::atomic<int> callbacks{0};
std::atomic<int> lastStatus{0};

// Stores the status before the release increment, so a thread that sees the new count through an
// acquire load also sees the status that belongs to it. One notification is enough because a
// single thread waits.
void countCallback(int32_t status)
{
    lastStatus.store(status, std::memory_order_relaxed);
    callbacks.fetch_add(1, std::memory_order_release);
    callbacks.notify_one();
}

// The worker clears the busy flag just before its callback; a new request may come too early.
int evaluateWhenIdle(const char* pack, const char* target)
{
    for (;;) {
        // Read before the request is made: the callback may run before the wait begins, and a
        // count read afterwards would already include it, leaving the wait without an end.
        int before = callbacks.load(std::memory_order_acquire);
        int refused = qvEvaluateExpression(countCallback, 0, pack, target);
        // Status 2 is the busy refusal, so the request is retried at once with a fresh count.
        // Other refusals give no callback to wait for and return -1.
        if (refused == 2) continue;
        if (refused != 0) return -1;
        while (callbacks.load(std::memory_order_acquire) == before) callbacks.wait(before);
        return lastStatus.load(std::memory_order_relaxed);
    }
}

// The benchmark library may call this function several times, for trial iteration counts and for
// repetitions, so the pack is built on entry and deleted on exit.
void zuzizi_Repeated(benchmark::State& state)
{
    qvDeclarePack(0, "big");
    if (qvAddExpression(0, "big", packText().c_str()) != 0) state.SkipWithError("add failed");
    // The first evaluation creates the variables; the program compiled after it stays.
    for (int i = 0; i < 2; ++i) (void)evaluateWhenIdle("big", lastName().c_str());
    for (auto _ : state) {
        if (evaluateWhenIdle("big", lastName().c_str()) != 0) {
            state.SkipWithError("evaluation failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
    // Stop before deleting: the callback that ended the last wait runs on the worker, which may
    // not have finished when the loop ends.
    qvStopEvaluation();
    qvDeletePack(0, "big");
}

// The same evaluation on the calling thread, without the worker's start for every request.
void zuzizi_RepeatedDirect(benchmark::State& state)
{
    qvDeclarePack(0, "direct");
    if (qvAddExpression(0, "direct", packText().c_str()) != 0) state.SkipWithError("add failed");
    // Output argument of the direct call; the loop tests the returned bool instead.
    zuzizi::ErrorCode status = zuzizi::ErrorCode::kOk;
    for (auto _ : state) {
        if (!zuzizi::evaluateToStatement(*zuzizi::context().workspace, 0, "direct", lastName(),
                                         status)) {
            state.SkipWithError("evaluation failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
    qvDeletePack(0, "direct");
}

// The sweep on the calling thread: no callback is involved, so there is nothing to wait for or
// stop.
void zuzizi_SweepDirect(benchmark::State& state)
{
    qvDeclarePack(0, "sweepdirect");
    if (qvAddExpression(0, "sweepdirect", packText().c_str()) != 0) {
        state.SkipWithError("add failed");
    }
    zuzizi::ErrorCode status = zuzizi::ErrorCode::kOk;
    double a = 1.0;
    for (auto _ : state) {
        // A new value every time, 1.001 first, so that no iteration evaluates an unchanged pack.
        a += 0.001;
        if (qvSetExpressionCte(0, "sweepdirect", "a", a) != 0 ||
            !zuzizi::evaluateToStatement(*zuzizi::context().workspace, 0, "sweepdirect", lastName(),
                                         status)) {
            state.SkipWithError("evaluation failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
    qvDeletePack(0, "sweepdirect");
}

void zuzizi_Sweep(benchmark::State& state)
{
    qvDeclarePack(0, "sweep");
    if (qvAddExpression(0, "sweep", packText().c_str()) != 0) state.SkipWithError("add failed");
    // Two untimed evaluations, as in the repeated row, keep the creation of the variables and the
    // first compilation out of the sweep's time.
    for (int i = 0; i < 2; ++i) (void)evaluateWhenIdle("sweep", lastName().c_str());
    double a = 1.0;
    for (auto _ : state) {
        a += 0.001;
        if (qvSetExpressionCte(0, "sweep", "a", a) != 0 ||
            evaluateWhenIdle("sweep", lastName().c_str()) != 0) {
            state.SkipWithError("evaluation failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
    qvStopEvaluation();
    qvDeletePack(0, "sweep");
}

void zuzizi_Integral(benchmark::State& state)
{
    qvDeclareFunction("fq(x)=exp(-x*x)*sin(x)");
    // Radians, to match std::sin in the native loop; mode 1 is put back at the end because the
    // setting is not tied to the pack.
    qvSetAngleMode(0);
    // Method 0 is the trapezoid rule. The item count below holds only if all 20 stages run, hence
    // the very small tolerance.
    qvSetIntegrationMethod(0, 2.220446049250313e-15, kTrapezoidStages, 4);
    qvDeclarePack(0, "integral");
    qvAddExpression(0, "integral", "q=fq$(0,3)");
    for (int i = 0; i < 2; ++i) (void)evaluateWhenIdle("integral", "q");
    // The status is not tested here: an integral that runs to its stage limit reports a nonzero
    // one.
    for (auto _ : state) benchmark::DoNotOptimize(evaluateWhenIdle("integral", "q"));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTrapezoidPoints));
    qvStopEvaluation();
    qvDeletePack(0, "integral");
    qvDeleteFunction("fq");
    qvSetAngleMode(1);
}

// Reference cost of the integrand alone: the sum is left without weights or step factor, so it is
// not the integral's value.
void native_Integral(benchmark::State& state)
{
    for (auto _ : state) {
        // The same points as the trapezoid stages, in one pass.
        double h = 3.0 / (kTrapezoidPoints - 1);
        double sum = 0.0;
        // i runs from 0 to 524288, so x covers both ends, 0 and 3.
        for (int i = 0; i < static_cast<int>(kTrapezoidPoints); ++i) {
            double x = i * h;
            sum += std::exp(-x * x) * std::sin(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTrapezoidPoints));
}

#if ZUZIZI_HAVE_MUPARSER
void muparser_Repeated(benchmark::State& state)
{
    // The parsers keep the addresses of these variables, which therefore have to outlive them.
    double a = 1.5, b = 2.5, c = 3.5, d = 0.5;
    std::vector<mu::Parser> parsers(kStatements - 4);
    for (int i = 4; i < kStatements; ++i) {
        mu::Parser& parser = parsers[static_cast<std::size_t>(i - 4)];
        parser.DefineVar("a", &a);
        parser.DefineVar("b", &b);
        parser.DefineVar("c", &c);
        parser.DefineVar("d", &d);
        parser.SetExpr(bodyOf(i));
        // The first Eval parses the text and builds the bytecode, so the timed loop measures
        // evaluation only.
        parser.Eval();
    }
    for (auto _ : state) {
        for (mu::Parser& parser : parsers) benchmark::DoNotOptimize(parser.Eval());
    }
    state.SetItemsProcessed(state.iterations() * kStatements);
}
#endif

// Median time per item of every benchmark, for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Nanoseconds per item, keyed by the bare registered name without the suffixes for repetitions
    // and real time, so that printRatio can look it up by that name.
    std::map<std::string, double> perItem;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
                run.aggregate_name != "median") {
                continue;
            }
            auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || items->second.value <= 0) continue;
            // Turns a rate into a time: 5e7 items per second give 20 ns. The check above keeps out
            // a zero rate.
            perItem[run.run_name.function_name] = 1e9 / items->second.value;
        }
    }
};

// Prints nothing when either benchmark has no recorded median, for example when a filter left it
// out or muparser is not built in. A ratio below 1 means ours is faster: 30 ns against 20 ns
// prints 1.50x. The goal is only printed, not tested.
void printRatio(const RecordingReporter& reporter, const char* label, const std::string& ours,
                const std::string& theirs, const char* goal)
{
    auto a = reporter.perItem.find(ours);
    auto b = reporter.perItem.find(theirs);
    if (a == reporter.perItem.end() || b == reporter.perItem.end()) return;
    std::printf("%-34s %10.1f ns %10.1f ns %8.2fx   goal %s\n", label, a->second, b->second,
                a->second / b->second, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!zuzizi::startUp()) return 1;
    // Real time is needed because the worker does the evaluation: the calling thread's CPU time
    // would leave it out, and items per second follow the chosen clock.
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, fn)
            ->UseRealTime()
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    };
    add("zuzizi_Repeated", zuzizi_Repeated);
    add("zuzizi_RepeatedDirect", zuzizi_RepeatedDirect);
    add("zuzizi_Sweep", zuzizi_Sweep);
    add("zuzizi_SweepDirect", zuzizi_SweepDirect);
    add("zuzizi_Integral", zuzizi_Integral);
    add("native_Integral", native_Integral);
#if ZUZIZI_HAVE_MUPARSER
    add("muparser_Repeated", muparser_Repeated);
#endif
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-34s %13s %13s %9s\n", "per statement / evaluation", "zuzizi", "reference",
                "ratio");
    printRatio(reporter, "repeated, vs muparser Eval", "zuzizi_Repeated", "muparser_Repeated",
               "<= 1.0x");
    printRatio(reporter, "repeated without the worker", "zuzizi_RepeatedDirect",
               "muparser_Repeated", "<= 1.0x");
    printRatio(reporter, "sweep, vs muparser Eval", "zuzizi_Sweep", "muparser_Repeated", "<= 2.0x");
    printRatio(reporter, "sweep without the worker", "zuzizi_SweepDirect", "muparser_Repeated",
               "<= 2.0x");
    printRatio(reporter, "integrand, vs native loop", "zuzizi_Integral", "native_Integral",
               "<= 10x");
    benchmark::Shutdown();
    zuzizi::shutDown();
    return 0;
}
