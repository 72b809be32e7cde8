// How the cost of each export grows with the workspace, measured through the shared library as a
// host calls it: evaluation and statement adds over 10^2 to 10^4 statements, declarations of 10^2
// to 10^4 user functions (independent and chained, with the resident memory they take), packs
// declared beside 10^4 functions, copies, merges and inserts of large packs, and the refused
// deletion at the bottom of a long chain. Each family prints its fitted order and the ratio of its
// per-item cost at the largest size to that at the smallest, against the goal of at most 1.5.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

constexpr std::int64_t kSmallest = 100;
constexpr std::int64_t kLargest = 10000;
constexpr double kRatioGoal = 1.5;

std::atomic<int> callbacks{0};
std::atomic<int> lastStatus{0};

void onEvaluated(int32_t status)
{
    lastStatus.store(status);
    callbacks.fetch_add(1, std::memory_order_release);
    callbacks.notify_all();
}

// Evaluates the pack up to `target` and waits for the callback; the status.
int evaluate(const char* pack, const char* target)
{
    const int before = callbacks.load(std::memory_order_acquire);
    const int32_t started = qvEvaluateExpression(onEvaluated, 0, pack, target);
    if (started != 0) return started;
    callbacks.wait(before, std::memory_order_acquire);
    // The callback runs once the library is idle; the next export may follow at once.
    return lastStatus.load();
}

std::string statementName(const char* prefix, std::int64_t index)
{
    std::string name(prefix);
    name += std::to_string(index);
    return name;
}

// Memory the process holds from the allocator, in bytes: what the workspace keeps alive, whatever
// pages earlier rounds left resident.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void clearWorkspace()
{
    qvDeleteAllPacks();
    qvDeleteAllFunctions();
    qvDeleteAllConstants();
}

// A pack of n statements, each one using the one before it.
void fillPack(const char* pack, std::int64_t n)
{
    qvDeclarePack(0, pack);
    std::string text;
    for (std::int64_t i = 0; i < n; ++i) {
        text += statementName("s", i) + "=" + (i == 0 ? std::string("1") : statementName("s", i - 1)) +
                "*1.0001+1;";
    }
    qvAddExpression(0, pack, text.c_str());
}

void declareChain(std::int64_t n)
{
    qvDeclareFunction("d0(x)=x");
    for (std::int64_t i = 1; i < n; ++i) {
        std::string declaration =
            statementName("d", i) + "(x)=" + statementName("d", i - 1) + "(x)+1";
        qvDeclareFunction(declaration.c_str());
    }
}

void perItem(benchmark::State& state, std::int64_t items)
{
    state.SetComplexityN(items);
    state.SetItemsProcessed(state.iterations() * items);
}

void evaluation(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    fillPack("P", n);
    const std::string last = statementName("s", n - 1);
    for (auto _ : state) {
        if (evaluate("P", last.c_str()) != 0) state.SkipWithError("evaluation failed");
    }
    perItem(state, n);
    clearWorkspace();
}

void statementAdds(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    std::vector<std::string> texts;
    for (std::int64_t i = 0; i < n; ++i) texts.push_back(statementName("a", i) + "=2*x+1");
    for (auto _ : state) {
        qvDeclarePack(0, "P");
        for (const std::string& text : texts) {
            if (qvAddExpression(0, "P", text.c_str()) != 0) state.SkipWithError("add failed");
        }
        state.PauseTiming();
        qvDeletePack(0, "P");
        state.ResumeTiming();
    }
    perItem(state, n);
}

void declarations(benchmark::State& state, bool chained)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    std::vector<std::string> texts;
    for (std::int64_t i = 0; i < n; ++i) {
        texts.push_back(chained && i > 0 ? statementName("d", i) + "(x)=" + statementName("d", i - 1) +
                                               "(x)+1"
                                         : statementName(chained ? "d" : "e", i) + "(x)=x+1");
    }
    double grown = 0.0;
    for (auto _ : state) {
        const double before = heapBytes();
        for (const std::string& text : texts) {
            if (qvDeclareFunction(text.c_str()) != 0) state.SkipWithError("declaration failed");
        }
        state.PauseTiming();
        grown = std::max(grown, heapBytes() - before);
        qvDeleteAllFunctions();
        state.ResumeTiming();
    }
    state.counters["memory_MB"] = grown / (1024.0 * 1024.0);
    perItem(state, n);
}

void independentDeclarations(benchmark::State& state)
{
    declarations(state, false);
}

void chainedDeclarations(benchmark::State& state)
{
    declarations(state, true);
}

// The deepest call of a chain as long as the guard allows (the worker fails with 1 past it).
void chainEvaluation(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    declareChain(n);
    qvDeclarePack(0, "P");
    const std::string text = "r=" + statementName("d", n - 1) + "(1)";
    qvAddExpression(0, "P", text.c_str());
    int status = 0;
    for (auto _ : state) status = evaluate("P", "r");
    state.counters["status"] = status;
    perItem(state, n);
    clearWorkspace();
}

void packsBesideFunctions(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    for (std::int64_t i = 0; i < n; ++i) {
        qvDeclareFunction((statementName("e", i) + "(x)=x+1").c_str());
    }
    constexpr int kPacks = 100;
    for (auto _ : state) {
        for (int i = 0; i < kPacks; ++i) qvDeclarePack(i + 1, nullptr);
        state.PauseTiming();
        qvDeleteAllPacks();
        state.ResumeTiming();
    }
    // Constant cost per pack: the per-item figure is per pack, the order is over the functions.
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * kPacks);
    clearWorkspace();
}

enum class Transfer { kCopy, kMerge, kInsert };

void transfer(benchmark::State& state, Transfer kind)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    fillPack("S", n);
    qvDeclarePack(0, "D");
    std::string text;
    for (std::int64_t i = 0; i < n; ++i) text += statementName(kind == Transfer::kMerge ? "s" : "t", i) + "=2;";
    qvAddExpression(0, "D", text.c_str());
    std::vector<std::string> sourceNames;
    for (std::int64_t i = 0; i < n; ++i) sourceNames.push_back(statementName("s", i));
    for (auto _ : state) {
        int32_t status = 0;
        if (kind == Transfer::kCopy) status = qvCopyPack(0, "S", 0, "D");
        if (kind == Transfer::kMerge) status = qvMergePack(0, "S", 0, "D");
        if (kind == Transfer::kInsert) {
            status = qvInsertPack(0, "S", 0, "D", 1, nullptr, -1);
            // The inserted statements go again, one by one, as a host would take them back.
            state.PauseTiming();
            for (const std::string& name : sourceNames) qvDeleteExpression(0, "D", name.c_str());
            state.ResumeTiming();
        }
        if (status != 0) state.SkipWithError("transfer failed");
    }
    perItem(state, n);
    clearWorkspace();
}

void copies(benchmark::State& state)
{
    transfer(state, Transfer::kCopy);
}
void merges(benchmark::State& state)
{
    transfer(state, Transfer::kMerge);
}
void inserts(benchmark::State& state)
{
    transfer(state, Transfer::kInsert);
}

// Refused: d1 calls d0. The cost must not depend on the length of the chain.
void deleteAtChainBottom(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    clearWorkspace();
    declareChain(n);
    for (auto _ : state) {
        if (qvDeleteFunction("d0") != QV_FUNCTION_IN_USE) state.SkipWithError("not refused");
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations());
    clearWorkspace();
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(kSmallest, kLargest)->Complexity(benchmark::oN)->UseRealTime();
}

BENCHMARK(independentDeclarations)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(chainedDeclarations)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(evaluation)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(statementAdds)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(chainEvaluation)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(packsBesideFunctions)
    ->RangeMultiplier(10)
    ->Range(kSmallest, kLargest)
    ->Complexity(benchmark::o1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(copies)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(merges)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(inserts)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(deleteAtChainBottom)
    ->RangeMultiplier(10)
    ->Range(kSmallest, kLargest)
    ->Complexity(benchmark::o1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Keeps the per-item time of every family at its smallest and largest size, and prints their
// ratio against the goal after the console report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || items->second.value <= 0) continue;
            const double perItem = 1e9 / items->second.value;
            const std::string name = run.run_name.function_name;
            if (run.complexity_n == kSmallest) smallest_[name] = perItem;
            if (run.complexity_n == kLargest) largest_[name] = perItem;
            if (run.complexity_n == kLargest) {
                auto memory = run.counters.find("memory_MB");
                if (memory != run.counters.end()) memory_[name] = memory->second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %14s %14s %8s %s\n", "per item", "at 10^2 (ns)", "at 10^4 (ns)",
                    "ratio", "goal <= 1.5");
        for (const auto& [name, large] : largest_) {
            auto small = smallest_.find(name);
            if (small == smallest_.end()) continue;
            const double ratio = large / small->second;
            // A call chain's depth is the size itself: its frames, not the workspace, grow.
            const char* verdict = name == "chainEvaluation" ? "no goal: the chain evaluates"
                                  : ratio <= kRatioGoal     ? "met"
                                                            : "NOT MET";
            std::printf("%-26s %14.1f %14.1f %8.2f %s", name.c_str(), small->second, large, ratio,
                        verdict);
            auto memory = memory_.find(name);
            if (memory != memory_.end()) {
                std::printf("   %.1f MB held for 10^4 (goal <= 64)", memory->second);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> smallest_;
    std::map<std::string, double> largest_;
    std::map<std::string, double> memory_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
