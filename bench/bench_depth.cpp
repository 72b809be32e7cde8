// Deep and long statements through the exports: storing the text (validation and staging) and one
// evaluation on the worker, for 100 000 nested operators of each prefix form and a flat chain of a
// million terms. Each should take well under a second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "api/platform.h"
#include "zuzizi/zuzizi.h"

namespace {

using namespace zuzizi;

constexpr int kDepth = 100000;

std::string nested(const std::string& open, const std::string& inner, const std::string& close)
{
    std::string text("r=");
    for (int i = 0; i < kDepth; ++i) text.append(open);
    text.append(inner);
    for (int i = 0; i < kDepth; ++i) text.append(close);
    return text;
}

std::string flatChain(int terms)
{
    std::string text("r=1");
    for (int i = 1; i < terms; ++i) text.append("+1");
    return text;
}

struct Case {
    std::string label;
    std::string text;
    int32_t angleMode;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"100000 (", nested("(", "2", ")"), 1},
        {"100000 unary -", nested("-", "1", ""), 1},
        {"100000 prefix E-", nested("E-", "1", ""), 1},
        {"100000 prefix E(", nested("E(", "1", ")"), 1},
        {"100000 sin( radians", nested("sin(", "1", ")"), 0},
        {"1000000-term sum", flatChain(1000000), 1},
    };
    return all;
}

std::atomic<int> callbacks{0};

void countCallback(int32_t)
{
    callbacks.fetch_add(1, std::memory_order_release);
    callbacks.notify_all();
}

// Returns false when the request is refused.
bool evaluateAndWait()
{
    int before = callbacks.load(std::memory_order_acquire);
    if (qvEvaluateExpression(countCallback, 0, "depth", "r") != 0) return false;
    callbacks.wait(before, std::memory_order_acquire);
    return true;
}

void storeAndEvaluate(benchmark::State& state, const Case& c)
{
    qvSetAngleMode(c.angleMode);
    qvDeclarePack(0, "depth");
    for (auto _ : state) {
        qvDeleteAllExpressions(0, "depth");
        if (qvAddExpression(0, "depth", c.text.c_str()) != 0) {
            state.SkipWithError("statement refused");
            break;
        }
        if (!evaluateAndWait()) {
            state.SkipWithError("request refused");
            break;
        }
    }
    qvStopEvaluation();  // waits for the last worker to leave its callback
    qvDeletePack(0, "depth");
    qvSetAngleMode(1);
}

// The evaluation alone: the text is stored once.
void evaluateOnly(benchmark::State& state, const Case& c)
{
    qvSetAngleMode(c.angleMode);
    qvDeclarePack(0, "depth");
    if (qvAddExpression(0, "depth", c.text.c_str()) != 0) state.SkipWithError("statement refused");
    for (auto _ : state) {
        if (!evaluateAndWait()) {
            state.SkipWithError("request refused");
            break;
        }
    }
    qvStopEvaluation();
    qvDeletePack(0, "depth");
    qvSetAngleMode(1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!startUp()) return 1;
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(("store+evaluate/" + c.label).c_str(), storeAndEvaluate, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("evaluate/" + c.label).c_str(), evaluateOnly, c)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shutDown();
    return 0;
}
