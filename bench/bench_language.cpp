// One-shot parse-and-evaluate of expressions through the driver, beside muparser's SetExpr + Eval,
// and the round trip of an asynchronous evaluation through the exports.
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
#include "workspace/pack.h"
#include "zuzizi/zuzizi.h"

#if ZUZIZI_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

using namespace zuzizi;

// One benchmarked expression: the label is the tail of both benchmark names and the key
// printRatios looks up, and isShort decides whether its ratio enters the geometric mean.
struct Case {
    std::string label;
    std::string expression;
    bool isShort;
};

// Each level wraps the text so far as a left operand, so depth 2 gives ((a+b)+b).
std::string nestedParentheses(int depth)
{
    std::string text(depth, '(');
    text += "a";
    for (int i = 0; i < depth; ++i) text += "+b)";
    return text;
}

// The names repeat in turn, so 5 terms give a+b+c+d+a; the first name stands outside the loop, so
// even 0 terms give a.
std::string longSum(int terms)
{
    const char* names[] = {"a", "b", "c", "d"};
    std::string text = names[0];
    for (int i = 1; i < terms; ++i) text.append("+").append(names[i % 4]);
    return text;
}

// Registration and printRatios walk this one list, which keeps the benchmark names and the later
// lookups in step.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"a+b*c", "a+b*c", true},
        {"(a+b)*(c-d)/2", "(a+b)*(c-d)/2", true},
        {"a^2+b^2", "a^2+b^2", true},
        {"sqrt(a*a+b*b)", "sqrt(a*a+b*b)", true},
        {"exp(-a)*ln(b+1)", "exp(-a)*ln(b+1)", true},
        {"degree-7 polynomial", "1+2*a+3*a^2+4*a^3+5*a^4+6*a^5+7*a^6+8*a^7", true},
        {"30 nested parentheses", nestedParentheses(30), false},
        {"200-term sum", longSum(200), false},
    };
    return all;
}

// These three report kOk whatever the argument; the cases keep to their domains, as in ln(b+1)
// with b = 2.5.
double benchSqrt(double x, ErrorCode& status)
{
    status = ErrorCode::kOk;
    return std::sqrt(x);
}
double benchExp(double x, ErrorCode& status)
{
    status = ErrorCode::kOk;
    return std::exp(x);
}
double benchLn(double x, ErrorCode& status)
{
    status = ErrorCode::kOk;
    return std::log(x);
}

// A host pack with the variables a to d and one statement r; built-ins the catalogue lacks in
// this build are stood in for in the pack's own table.
struct BenchPack {
    FunctionPacks functionPacks;
    Pack pack;

    explicit BenchPack(const std::string& expression)
    {
        ErrorCode status = ErrorCode::kOk;
        const std::pair<const char*, double> variables[] = {
            {"a", 1.5}, {"b", 2.5}, {"c", 3.5}, {"d", 0.5}};
        for (const auto& [name, value] : variables) {
            (void)pack.symbols.insert(name, TokenKind::VAR, value, status);
        }
        const std::pair<const char*, BuiltInFn1> functions[] = {
            {"sqrt", benchSqrt}, {"exp", benchExp}, {"ln", benchLn}};
        for (const auto& [name, entry] : functions) {
            if (context().builtIns.find(name) == nullptr) {
                (void)pack.symbols.insert(name, TokenKind::FNCT1, entry, status);
            }
        }
        pack.expressions.push_back(Expression{"r", expression, 0.0});
    }
};

// The pack is built once, outside the timed loop, so the measured time is that of evaluatePack
// alone.
void zuzizi_OneShot(benchmark::State& state, const Case& c)
{
    BenchPack bench(c.expression);
    ErrorCode status = ErrorCode::kOk;
    for (auto _ : state) {
        bool done = evaluatePack(bench.pack, bench.functionPacks, "r", status);
        benchmark::DoNotOptimize(done);
    }
    if (status != ErrorCode::kOk) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(bench.pack.expressions.front().value);
}

#if ZUZIZI_HAVE_MUPARSER
void muparser_OneShot(benchmark::State& state, const Case& c)
{
    // The values match those of BenchPack, so both sides compute the same thing. The parser keeps
    // pointers to these variables, so they are declared before it and outlive it.
    double a = 1.5, b = 2.5, cc = 3.5, d = 0.5;
    mu::Parser parser;
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &cc);
    parser.DefineVar("d", &d);
    try {
        for (auto _ : state) {
            // Setting the text again drops the parser's bytecode, so each Eval parses anew;
            // without this, later rounds would time only the evaluation of the cached form.
            parser.SetExpr(c.expression);
            benchmark::DoNotOptimize(parser.Eval());
        }
    } catch (const mu::Parser::exception_type& error) {
        state.SkipWithError(error.GetMsg().c_str());
    }
}
#endif

// Completed evaluations so far, raised by the callback and waited on by the benchmark thread; it
// is never reset, so only a change from an earlier reading means anything.
std::atomic<int> callbacks{0};

void countCallback(int32_t)
{
    callbacks.fetch_add(1, std::memory_order_release);
    callbacks.notify_one();
}

void zuzizi_AsyncRoundTrip(benchmark::State& state)
{
    qvDeclarePack(0, "bench");
    qvAddExpression(0, "bench", "r=2+3*4");
    for (auto _ : state) {
        // Read before the request: a callback that finishes first then already differs from this
        // count (7 before, 8 now) and the wait returns at once. Read afterwards, the count could
        // include that callback and the wait would block.
        int before = callbacks.load(std::memory_order_acquire);
        if (qvEvaluateExpression(countCallback, 0, "bench", "r") != 0) {
            state.SkipWithError("request refused");
            break;
        }
        callbacks.wait(before, std::memory_order_acquire);
    }
    // The last worker may still be leaving its callback: a stop waits for its end.
    qvStopEvaluation();
    // The library calls this function several times, for calibration and for each repetition, so
    // each call removes the pack it declared.
    qvDeletePack(0, "bench");
}

// Console output as usual, and the time per iteration of every benchmark for the ratios: the
// median of its repetitions, which a burst of load on the machine moves least.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the bare registered name, without the suffixes for repetitions or real time, so
    // that printRatios can find an entry from its label.
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate ||
                run.aggregate_name != "median") {
                continue;
            }
            // The time comes in the unit of the benchmark; it is nanoseconds here because no
            // registration sets another unit.
            nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
};

void printRatios(const RecordingReporter& reporter)
{
#if ZUZIZI_HAVE_MUPARSER
    std::printf("\n%-28s %12s %12s %8s\n", "one shot", "zuzizi ns", "muparser ns", "ratio");
    double logSum = 0;
    int shortCount = 0;
    for (const Case& c : cases()) {
        auto ours = reporter.nanoseconds.find("zuzizi/" + c.label);
        auto theirs = reporter.nanoseconds.find("muparser/" + c.label);
        // A case that was filtered out or failed on either side has no median, so it gets no row
        // and no share in the mean.
        if (ours == reporter.nanoseconds.end() || theirs == reporter.nanoseconds.end()) continue;
        double ratio = theirs->second / ours->second;
        std::printf("%-28s %12.1f %12.1f %7.1fx\n", c.label.c_str(), ours->second, theirs->second,
                    ratio);
        if (c.isShort) {
            // Averaging logarithms weighs ratios by factor: 20 and 45 give exp((ln 20 + ln 45) /
            // 2) = 30, where the plain mean would be 32.5.
            logSum += std::log(ratio);
            ++shortCount;
        }
    }
    if (shortCount > 0) {
        std::printf("geometric mean of the short expressions: %.1fx (goal 25x)\n",
                    std::exp(logSum / shortCount));
    }
    auto sumOurs = reporter.nanoseconds.find("zuzizi/200-term sum");
    auto sumTheirs = reporter.nanoseconds.find("muparser/200-term sum");
    if (sumOurs != reporter.nanoseconds.end() && sumTheirs != reporter.nanoseconds.end()) {
        std::printf("200-term sum: %.1fx (goal 40x)\n", sumTheirs->second / sumOurs->second);
    }
#else
    (void)reporter;
    std::printf("\nmuparser was not found at build time: no ratios.\n");
#endif
}

// At least two are needed: the library computes no median from a single run, and the ratio table
// would stay empty.
constexpr int kRepetitions = 5;

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the runs, since BenchPack reads the built-ins from the context.
    if (!startUp()) return 1;
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(("zuzizi/" + c.label).c_str(), zuzizi_OneShot, c)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
#if ZUZIZI_HAVE_MUPARSER
        benchmark::RegisterBenchmark(("muparser/" + c.label).c_str(), muparser_OneShot, c)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
#endif
    }
    // The evaluation runs on another thread, so the processor time of this one would miss most of
    // the round trip; wall time also sets the iteration count.
    benchmark::RegisterBenchmark("zuzizi/async round trip r=2+3*4", zuzizi_AsyncRoundTrip)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    shutDown();
    return 0;
}
