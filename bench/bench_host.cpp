// What a host pays, measured through the exports of the shared library beside muparser, libmatheval
// (when found) and native loops in the same process, all engines reading the same texts. Each row
// prints its figure, the peers' figures, the largest relative difference between the engines'
// values (max_rel_diff) and its ratio against the goal it is held to (vs_goal <= 1 meets it):
//   Latency        qvEvaluateExpression -> callback of a one-statement pack, the host waiting on a
//                  condition variable: median <= 10 us, p99 <= 50 us
//   OneShot        add + first evaluation of a fresh pack of 1 000 varied statements, per
//                  statement, vs muparser SetExpr + Eval of the same texts: >= 26x faster
//   Sum200         t=1*a+2*a+...+200*a, add + first evaluation, vs muparser: >= 40x faster
//   Repeated       evaluation of that pack unchanged, per statement, vs muparser Eval of 1 000
//                  parsers, one per text: <= 0.37x
//   Changed        qvSetExpressionCte of one input, then the evaluation, per statement, vs muparser
//                  setting the variable and evaluating the 1 000 parsers: <= 0.32x
//   Series         qvEvaluateSeries of a one-statement target over 1e5 values of its variable, per
//                  item, vs muparser setting the variable and calling Eval in a loop: <= 0.38x
//   UserFunction   f(x)=sin(x)*exp(-(x^2)) called by 1 000 statements with an argument that changes
//                  at every evaluation, per call, vs muparser evaluating the body inline: <= 1.8x
//   Integral       f$(0,3) of that function, 2^19+1 trapezoid evaluations, per evaluation: <= 5x
//                  a native loop
//   Declared       changing one statement's text and evaluating, with 10 000 declared user
//                  functions against the same with 10: <= 1.2x
// Texts are written so that every engine reads them alike: a negation is never followed by "^"
// without parentheses ("-(a^2)"), and no power is chained. Peer figures are the median of
// kRepeats measurements, the library's the median of its iterations: the machine may be shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_completion.h"
#include "zuzizi/zuzizi.h"

#if ZUZIZI_HAVE_MUPARSER
#include <muParser.h>
#endif
#if ZUZIZI_HAVE_MATHEVAL
#include <matheval.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStatements = 1000;
constexpr int kSeriesItems = 100000;
constexpr int kRepeats = 5;

using bench::arm;
using bench::awaitCompletion;
using bench::onEvaluated;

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

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double percentile(std::vector<double>& samples, double fraction)
{
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(fraction * (samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

// The median of kRepeats calls of `measure`, each giving a time.
template <class Measure>
double medianOf(Measure&& measure)
{
    std::vector<double> samples;
    for (int i = 0; i < kRepeats; ++i) samples.push_back(measure());
    return percentile(samples, 0.5);
}

// The largest relative difference between the values two engines gave for the same texts.
double largestDifference(const std::vector<double>& ours, const std::vector<double>& theirs)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (ours[i] == theirs[i]) continue;
        double scale = std::max(std::fabs(ours[i]), std::fabs(theirs[i]));
        largest = std::max(largest, std::fabs(ours[i] - theirs[i]) / scale);
    }
    return largest;
}

// The figures of one row: the library's, the peers' (0 when not measured) and the values to
// compare.
struct Row {
    double oursNs = 0.0;
    double muparserNs = 0.0;
    double mathevalNs = 0.0;
    std::vector<double> ours;
    std::vector<double> muparser;
    std::vector<double> matheval;
};

// Prints a row against muparser: the goal is a speed-up of at least `goalRatio` when
// `fasterIsGoal`, else a time of at most `goalRatio` times muparser's.
void report(benchmark::State& state, const Row& row, double goalRatio, bool fasterIsGoal)
{
    state.counters["ns_per_item"] = row.oursNs;
    if (row.muparserNs > 0.0) state.counters["muparser_ns"] = row.muparserNs;
    if (row.mathevalNs > 0.0) state.counters["matheval_ns"] = row.mathevalNs;
    state.counters["max_rel_diff"] = std::max(largestDifference(row.ours, row.muparser),
                                              largestDifference(row.ours, row.matheval));
    if (row.muparserNs <= 0.0) return;
    if (fasterIsGoal) {
        state.counters["speedup_vs_muparser"] = row.muparserNs / row.oursNs;
        state.counters["vs_goal"] = goalRatio / (row.muparserNs / row.oursNs);
    } else {
        state.counters["ratio_to_muparser"] = row.oursNs / row.muparserNs;
        state.counters["vs_goal"] = (row.oursNs / row.muparserNs) / goalRatio;
    }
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

// The 1 000 varied statement texts: each reads the variables a, b and c.
std::string statementBody(int i)
{
    const std::string k = std::to_string(i + 1);
    const std::string m = std::to_string(i % 7 + 1);
    const std::string d = std::to_string(i % 9 + 1) + ".25";
    switch (i % 8) {
        case 0:
            return "(a+" + k + ")*b-c/(a+" + m + ")+sqrt(b*" + k + ")";
        case 1:
            return "sin(a*" + d + ")+cos(b/" + m + ")*c";
        case 2:
            return "exp(-(a^2)/" + k + ")*b+c*" + d;
        case 3:
            return "(a-b)*(a+c)/(" + k + "+b^2)";
        case 4:
            return "sqrt(a*a+b*b+" + k + ")-c*" + m;
        case 5:
            return "abs(a-" + m + ")*c+b/(c+" + d + ")";
        case 6:
            return "a*b*c+" + k + "*(a-c)/(b+" + m + ")";
        default:
            return "cos(a+b*" + d + ")*exp(-(c^2))+" + m;
    }
}

std::string statementName(int i)
{
    std::string name = "s";
    name += std::to_string(i);
    return name;
}

std::vector<std::string> statementBodies()
{
    std::vector<std::string> bodies;
    for (int i = 0; i < kStatements; ++i) bodies.push_back(statementBody(i));
    return bodies;
}

std::string packText(const std::vector<std::string>& bodies)
{
    std::string text = "a=1.5;b=2.5;c=0.5";
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        text.append(";").append(statementName(static_cast<int>(i))).append("=").append(bodies[i]);
    }
    return text;
}

// The argument of the i-th call of the user function: a plus an offset.
std::string callArgument(int i)
{
    char offset[32];
    std::snprintf(offset, sizeof offset, "%.3f", 0.003 * (i + 1));
    return std::string("a+") + offset;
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

// The values of the statements s0.. of a pack after its last evaluation.
std::vector<double> statementValues(std::int32_t handle, const char* pack, int count)
{
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        check("qvGetValue", qvGetValue(handle, pack, statementName(i).c_str(), &values[i]));
    }
    return values;
}

// The variables a, b and c as the peers see them, with the values the packs give them.
struct Inputs {
    double values[3] = {1.5, 2.5, 0.5};
};

#if ZUZIZI_HAVE_MUPARSER

// muparser with one parser per text, each reading the shared variables.
class MuparserSet {
public:
    MuparserSet(const std::vector<std::string>& texts, Inputs& inputs)
        : texts_(texts), parsers_(texts.size())
    {
        for (mu::Parser& parser : parsers_) {
            parser.DefineVar("a", &inputs.values[0]);
            parser.DefineVar("b", &inputs.values[1]);
            parser.DefineVar("c", &inputs.values[2]);
        }
    }
    // SetExpr + Eval of every text, in ns per text.
    double parseAndEvaluate(std::vector<double>& values)
    {
        values.resize(parsers_.size());
        Clock::time_point start = Clock::now();
        for (std::size_t i = 0; i < parsers_.size(); ++i) {
            parsers_[i].SetExpr(texts_[i]);
            values[i] = parsers_[i].Eval();
        }
        return elapsedNs(start) / static_cast<double>(parsers_.size());
    }
    void evaluate(std::vector<double>& values)
    {
        values.resize(parsers_.size());
        for (std::size_t i = 0; i < parsers_.size(); ++i) values[i] = parsers_[i].Eval();
    }
    std::size_t size() const { return parsers_.size(); }

private:
    const std::vector<std::string>& texts_;
    std::vector<mu::Parser> parsers_;
};

#endif

#if ZUZIZI_HAVE_MATHEVAL

// libmatheval with one evaluator per text, given a, b and c at each evaluation.
class MathevalSet {
public:
    explicit MathevalSet(const std::vector<std::string>& texts) : texts_(texts) {}
    MathevalSet(const MathevalSet&) = delete;
    MathevalSet& operator=(const MathevalSet&) = delete;
    ~MathevalSet() { release(); }

    // evaluator_create + evaluation of every text, in ns per text (the release is not timed).
    double parseAndEvaluate(Inputs& inputs, std::vector<double>& values)
    {
        release();
        values.resize(texts_.size());
        std::vector<std::vector<char>> copies;
        for (const std::string& text : texts_) copies.emplace_back(text.begin(), text.end());
        for (std::vector<char>& copy : copies) copy.push_back('\0');
        Clock::time_point start = Clock::now();
        for (std::size_t i = 0; i < copies.size(); ++i) {
            void* evaluator = evaluator_create(copies[i].data());
            if (evaluator == nullptr) fail("evaluator_create", 1);
            evaluators_.push_back(evaluator);
            values[i] = evaluator_evaluate(evaluator, 3, names(), inputs.values);
        }
        return elapsedNs(start) / static_cast<double>(copies.size());
    }
    void evaluate(Inputs& inputs, std::vector<double>& values)
    {
        values.resize(evaluators_.size());
        for (std::size_t i = 0; i < evaluators_.size(); ++i) {
            values[i] = evaluator_evaluate(evaluators_[i], 3, names(), inputs.values);
        }
    }

private:
    static char** names()
    {
        static char a[] = "a", b[] = "b", c[] = "c";
        static char* all[] = {a, b, c};
        return all;
    }
    void release()
    {
        for (void* evaluator : evaluators_) evaluator_destroy(evaluator);
        evaluators_.clear();
    }
    const std::vector<std::string>& texts_;
    std::vector<void*> evaluators_;
};

#endif

// The peers' one-shot cost of the texts: parse and first evaluation, ns per text.
void peersOneShot(const std::vector<std::string>& texts, Row& row)
{
    (void)texts;
    (void)row;
#if ZUZIZI_HAVE_MUPARSER
    {
        Inputs inputs;
        MuparserSet set(texts, inputs);
        row.muparserNs = medianOf([&] { return set.parseAndEvaluate(row.muparser); });
    }
#endif
#if ZUZIZI_HAVE_MATHEVAL
    {
        Inputs inputs;
        MathevalSet set(texts);
        row.mathevalNs = medianOf([&] { return set.parseAndEvaluate(inputs, row.matheval); });
    }
#endif
}

void BM_OneShot(benchmark::State& state)
{
    const std::vector<std::string> bodies = statementBodies();
    const std::string text = packText(bodies);
    const std::string last = statementName(kStatements - 1);
    std::vector<double> samples;
    std::int32_t handle = 100;
    Row row;
    for (auto _ : state) {
        ++handle;
        Clock::time_point start = Clock::now();
        check("qvDeclarePack", qvDeclarePack(handle, "oneshot"));
        check("qvAddExpression", qvAddExpression(handle, "oneshot", text.c_str()));
        evaluate(handle, "oneshot", last.c_str());
        samples.push_back(elapsedNs(start) / kStatements);
        state.PauseTiming();
        row.ours = statementValues(handle, "oneshot", kStatements);
        check("qvDeletePack", qvDeletePack(handle, "oneshot"));
        state.ResumeTiming();
    }
    row.oursNs = percentile(samples, 0.5);
    peersOneShot(bodies, row);
    report(state, row, 26.0, true);
}
BENCHMARK(BM_OneShot)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Sum200(benchmark::State& state)
{
    const std::vector<std::string> body{sumBody()};
    const std::string text = "a=1.5;s0=" + body[0];
    std::vector<double> samples;
    std::int32_t handle = 100;
    Row row;
    for (auto _ : state) {
        ++handle;
        Clock::time_point start = Clock::now();
        check("qvDeclarePack", qvDeclarePack(handle, "sum"));
        check("qvAddExpression", qvAddExpression(handle, "sum", text.c_str()));
        evaluate(handle, "sum", "s0");
        samples.push_back(elapsedNs(start));
        state.PauseTiming();
        row.ours = statementValues(handle, "sum", 1);
        check("qvDeletePack", qvDeletePack(handle, "sum"));
        state.ResumeTiming();
    }
    row.oursNs = percentile(samples, 0.5);
    peersOneShot(body, row);
    report(state, row, 40.0, true);
}
BENCHMARK(BM_Sum200)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The repeated rows: the pack evaluated again, unchanged or after qvSetExpressionCte of a. The
// values compared are those of the last evaluation, a as it then was.
void BM_Repeated(benchmark::State& state, bool changed)
{
    const std::vector<std::string> bodies = statementBodies();
    check("qvDeclarePack", qvDeclarePack(2, "large"));
    check("qvAddExpression", qvAddExpression(2, "large", packText(bodies).c_str()));
    const std::string last = statementName(kStatements - 1);
    evaluate(2, "large", last.c_str());
    std::vector<double> samples;
    Inputs inputs;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        if (changed) {
            inputs.values[0] += 1e-6;
            check("qvSetExpressionCte", qvSetExpressionCte(2, "large", "a", inputs.values[0]));
        }
        evaluate(2, "large", last.c_str());
        samples.push_back(elapsedNs(start) / kStatements);
    }
    Row row;
    row.oursNs = percentile(samples, 0.5);
    row.ours = statementValues(2, "large", kStatements);
    check("qvGetValue", qvGetValue(2, "large", "a", &inputs.values[0]));
    check("qvDeletePack", qvDeletePack(2, "large"));
    const int rounds = 200;
#if ZUZIZI_HAVE_MUPARSER
    {
        Inputs theirs = inputs;
        MuparserSet set(bodies, theirs);
        (void)set.parseAndEvaluate(row.muparser);
        row.muparserNs = medianOf([&] {
            const double a = theirs.values[0];
            Clock::time_point start = Clock::now();
            for (int round = 0; round < rounds; ++round) {
                if (changed) theirs.values[0] = a + round * 1e-6;
                set.evaluate(row.muparser);
            }
            return elapsedNs(start) / (rounds * static_cast<double>(set.size()));
        });
        theirs.values[0] = inputs.values[0];
        set.evaluate(row.muparser);
    }
#endif
#if ZUZIZI_HAVE_MATHEVAL
    {
        Inputs theirs = inputs;
        MathevalSet set(bodies);
        (void)set.parseAndEvaluate(theirs, row.matheval);
        row.mathevalNs = medianOf([&] {
            const double a = theirs.values[0];
            Clock::time_point start = Clock::now();
            for (int round = 0; round < rounds; ++round) {
                if (changed) theirs.values[0] = a + round * 1e-6;
                set.evaluate(theirs, row.matheval);
            }
            return elapsedNs(start) / (rounds * static_cast<double>(bodies.size()));
        });
        theirs.values[0] = inputs.values[0];
        set.evaluate(theirs, row.matheval);
    }
#endif
    report(state, row, changed ? 0.32 : 0.37, false);
}
BENCHMARK_CAPTURE(BM_Repeated, unchanged, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Repeated, changed, true)->UseRealTime()->Unit(benchmark::kMillisecond);

// The series row: one expression over kSeriesItems values of its variable; the peers set the
// variable and evaluate in a loop.
constexpr const char* kSeriesBody = "(a+1)*(a-2)/3";

void BM_Series(benchmark::State& state)
{
    check("qvDeclarePack", qvDeclarePack(4, "series"));
    check("qvAddExpression",
          qvAddExpression(4, "series", (std::string("a=0;r=") + kSeriesBody).c_str()));
    std::vector<double> values(kSeriesItems);
    for (int i = 0; i < kSeriesItems; ++i) values[i] = 0.001 * i;
    Row row;
    row.ours.resize(kSeriesItems);
    std::vector<std::int32_t> statuses(kSeriesItems);
    std::vector<double> samples;
    for (auto _ : state) {
        arm();
        Clock::time_point start = Clock::now();
        check("qvEvaluateSeries",
              qvEvaluateSeries(onEvaluated, 4, "series", "r", "a", values.data(), kSeriesItems,
                               row.ours.data(), statuses.data()));
        check("series callback", awaitCompletion());
        samples.push_back(elapsedNs(start) / kSeriesItems);
    }
    check("qvDeletePack", qvDeletePack(4, "series"));
    row.oursNs = percentile(samples, 0.5);
#if ZUZIZI_HAVE_MUPARSER
    {
        double a = 0.0;
        mu::Parser parser;
        parser.DefineVar("a", &a);
        parser.SetExpr(kSeriesBody);
        row.muparser.resize(kSeriesItems);
        row.muparserNs = medianOf([&] {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < kSeriesItems; ++i) {
                a = values[i];
                row.muparser[i] = parser.Eval();
            }
            return elapsedNs(start) / kSeriesItems;
        });
    }
#endif
#if ZUZIZI_HAVE_MATHEVAL
    {
        char text[] = "(a+1)*(a-2)/3";
        char name[] = "a";
        char* names[] = {name};
        void* evaluator = evaluator_create(text);
        if (evaluator == nullptr) fail("evaluator_create", 1);
        row.matheval.resize(kSeriesItems);
        row.mathevalNs = medianOf([&] {
            Clock::time_point start = Clock::now();
            for (int i = 0; i < kSeriesItems; ++i) {
                double a = values[i];
                row.matheval[i] = evaluator_evaluate(evaluator, 1, names, &a);
            }
            return elapsedNs(start) / kSeriesItems;
        });
        evaluator_destroy(evaluator);
    }
#endif
    report(state, row, 0.38, false);
}
BENCHMARK(BM_Series)->UseRealTime()->Unit(benchmark::kMillisecond);

// The user-function row: statements u0..u999 call f with a plus an offset, and a changes before
// every evaluation; the peers evaluate the body inline, the argument written in for x.
constexpr const char* kFunctionDeclaration = "f(x)=sin(x)*exp(-(x^2))";

std::string inlineBody(const std::string& x)
{
    return "sin(" + x + ")*exp(-((" + x + ")^2))";
}

void BM_UserFunction(benchmark::State& state)
{
    check("qvDeclareFunction", qvDeclareFunction(kFunctionDeclaration));
    std::string text = "a=0.5";
    std::vector<std::string> inlined;
    for (int i = 0; i < kStatements; ++i) {
        text.append(";").append(statementName(i)).append("=f(").append(callArgument(i)).append(")");
        inlined.push_back(inlineBody(callArgument(i)));
    }
    check("qvDeclarePack", qvDeclarePack(5, "calls"));
    check("qvAddExpression", qvAddExpression(5, "calls", text.c_str()));
    const std::string last = statementName(kStatements - 1);
    evaluate(5, "calls", last.c_str());
    Inputs inputs;
    inputs.values[0] = 0.5;
    std::vector<double> samples;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        inputs.values[0] += 1e-6;
        check("qvSetExpressionCte", qvSetExpressionCte(5, "calls", "a", inputs.values[0]));
        evaluate(5, "calls", last.c_str());
        samples.push_back(elapsedNs(start) / kStatements);
    }
    Row row;
    row.oursNs = percentile(samples, 0.5);
    row.ours = statementValues(5, "calls", kStatements);
    check("qvGetValue", qvGetValue(5, "calls", "a", &inputs.values[0]));
    check("qvDeletePack", qvDeletePack(5, "calls"));
    check("qvDeleteFunction", qvDeleteFunction("f"));
    const int rounds = 200;
#if ZUZIZI_HAVE_MUPARSER
    {
        Inputs theirs = inputs;
        MuparserSet set(inlined, theirs);
        (void)set.parseAndEvaluate(row.muparser);
        row.muparserNs = medianOf([&] {
            const double a = theirs.values[0];
            Clock::time_point start = Clock::now();
            for (int round = 0; round < rounds; ++round) {
                theirs.values[0] = a + round * 1e-6;
                set.evaluate(row.muparser);
            }
            return elapsedNs(start) / (rounds * static_cast<double>(set.size()));
        });
        theirs.values[0] = inputs.values[0];
        set.evaluate(row.muparser);
    }
#endif
#if ZUZIZI_HAVE_MATHEVAL
    {
        Inputs theirs = inputs;
        MathevalSet set(inlined);
        (void)set.parseAndEvaluate(theirs, row.matheval);
        row.mathevalNs = medianOf([&] {
            const double a = theirs.values[0];
            Clock::time_point start = Clock::now();
            for (int round = 0; round < rounds; ++round) {
                theirs.values[0] = a + round * 1e-6;
                set.evaluate(theirs, row.matheval);
            }
            return elapsedNs(start) / (rounds * static_cast<double>(inlined.size()));
        });
        theirs.values[0] = inputs.values[0];
        set.evaluate(theirs, row.matheval);
    }
#endif
    report(state, row, 1.8, false);
}
BENCHMARK(BM_UserFunction)->UseRealTime()->Unit(benchmark::kMillisecond);

// The trapezoid stages 1..20 of the integral over [0, 3], as the library computes them: 2^19 + 1
// evaluations of the integrand.
double nativeTrapezoid(double lower, double upper, int stages)
{
    auto f = [](double x) { return std::sin(x) * std::exp(-(x * x)); };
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
    // A tolerance no stage meets: every one of the stages runs, then the stage limit is reported.
    check("qvSetIntegrationMethod", qvSetIntegrationMethod(0, 2.3e-15, kIntegralStages, 5));
    check("qvDeclareFunction", qvDeclareFunction(kFunctionDeclaration));
    check("qvDeclarePack", qvDeclarePack(3, "integral"));
    check("qvAddExpression", qvAddExpression(3, "integral", "r=f$(0,3)"));
    const std::int32_t stageLimit = 1540;
    std::vector<double> samples;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        evaluate(3, "integral", "r", stageLimit);
        samples.push_back(elapsedNs(start) / kIntegralEvaluations);
    }
    double nativeNs = medianOf([] {
        const int rounds = 10;
        double sink = 0.0;
        Clock::time_point start = Clock::now();
        for (int round = 0; round < rounds; ++round) {
            sink += nativeTrapezoid(0.0, 3.0 + round * 1e-9, kIntegralStages);
        }
        benchmark::DoNotOptimize(sink);
        return elapsedNs(start) / (rounds * kIntegralEvaluations);
    });
    double ours = percentile(samples, 0.5);
    state.counters["ns_per_item"] = ours;
    state.counters["native_ns"] = nativeNs;
    state.counters["ratio_to_native"] = ours / nativeNs;
    state.counters["vs_goal"] = ours / nativeNs / 5.0;
    check("qvDeletePack", qvDeletePack(3, "integral"));
    check("qvDeleteFunction", qvDeleteFunction("f"));
    check("qvSetIntegrationMethod", qvSetIntegrationMethod(1, 1e-05, 20, 5));
}
BENCHMARK(BM_Integral)->UseRealTime()->Unit(benchmark::kMillisecond);

// A recompiling evaluation with `count` declared user functions: the median time of changing one
// statement's text, alternately to two texts, and evaluating, in us.
double recompilingEvaluationUs(int count)
{
    for (int k = 0; k < count; ++k) {
        char declaration[64];
        std::snprintf(declaration, sizeof declaration, "g%d(x)=x*%d+1", k, k);
        check("qvDeclareFunction", qvDeclareFunction(declaration));
    }
    check("qvDeclarePack", qvDeclarePack(6, "declared"));
    check("qvAddExpression", qvAddExpression(6, "declared", "a=1.5;r=g0(a)*2"));
    evaluate(6, "declared", "r");
    const char* texts[] = {"r=g0(a)*3", "r=g0(a)*2"};
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
        Clock::time_point start = Clock::now();
        check("qvSetExpression", qvSetExpression(6, "declared", texts[i % 2]));
        evaluate(6, "declared", "r");
        samples.push_back(elapsedNs(start) / 1000.0);
    }
    check("qvDeletePack", qvDeletePack(6, "declared"));
    check("qvDeleteAllFunctions", qvDeleteAllFunctions());
    return percentile(samples, 0.5);
}

void BM_Declared(benchmark::State& state)
{
    double few = 0.0;
    double many = 0.0;
    for (auto _ : state) {
        few = recompilingEvaluationUs(10);
        many = recompilingEvaluationUs(10000);
    }
    state.counters["us_with_10"] = few;
    state.counters["us_with_10000"] = many;
    state.counters["ratio"] = many / few;
    state.counters["vs_goal"] = many / few / 1.2;
}
BENCHMARK(BM_Declared)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The circular functions in radians, as the peers and the native loops compute them.
int main(int argc, char** argv)
{
    check("qvSetAngleMode", qvSetAngleMode(0));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
