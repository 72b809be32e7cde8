// Speed of definite integrals of a built-in and of a user function, by method, evaluated through
// the public interface; reports the integrand evaluations per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "zuzizi/zuzizi.h"

namespace {

constexpr double kTolerance = 1e-10;
constexpr int32_t kMostStages = 30;
constexpr int32_t kRombergExtra = 5;
constexpr int32_t kPending = -1;

std::atomic<int32_t> gStatus{kPending};

void onFinished(int32_t status)
{
    gStatus.store(status);
    gStatus.notify_all();
}

// Evaluates the pack up to its statement "a" and waits for the callback's status.
int32_t evaluate(const char* pack)
{
    gStatus.store(kPending);
    const int32_t started = qvEvaluateExpression(onFinished, 0, pack, "a");
    if (started != 0) return started;
    for (int32_t status = gStatus.load();; status = gStatus.load()) {
        if (status != kPending) return status;
        gStatus.wait(kPending);
    }
}

// The pack "builtin" integrates exp, the pack "user" the user function exp(-x*x)*sin(x), both over
// [0, 3]. Declared once; a second declaration is refused and changes nothing.
bool declarePacks()
{
    static const bool declared = [] {
        return qvDeclarePack(0, "builtin") == 0 &&
               qvAddExpression(0, "builtin", "a=exp$(0,3)") == 0 &&
               qvDeclareFunction("g(x)=exp(-x*x)*sin(x)") == 0 && qvDeclarePack(0, "user") == 0 &&
               qvAddExpression(0, "user", "a=g$(0,3)") == 0;
    }();
    return declared;
}

// The stage at which `method` accepts the integral of `pack`: the smallest stage count that
// succeeds. Stage n adds 2^(n-2) evaluations, so n stages cost 2^(n-1) + 1.
int32_t acceptedStage(int32_t method, const char* pack)
{
    for (int32_t stages = 1; stages <= kMostStages; ++stages) {
        if (qvSetIntegrationMethod(method, kTolerance, stages, kRombergExtra) != 0) return 0;
        if (evaluate(pack) == 0) return stages;
    }
    return 0;
}

void integral(benchmark::State& state)
{
    const auto method = static_cast<int32_t>(state.range(0));
    const char* pack = state.range(1) == 0 ? "builtin" : "user";
    state.SetLabel(std::string(pack) + (method == 0   ? " trapezoid"
                                        : method == 1 ? " Simpson"
                                                      : " Romberg"));
    const int32_t stage = declarePacks() ? acceptedStage(method, pack) : 0;
    if (stage == 0) {
        state.SkipWithError("the integral is not accepted");
        return;
    }
    const double evaluations = static_cast<double>((int64_t{1} << (stage - 1)) + 1);
    for (auto _ : state) {
        if (evaluate(pack) != 0) {
            state.SkipWithError("the integral failed");
            return;
        }
    }
    state.counters["stages"] = stage;
    state.counters["evaluations"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(integral)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"method", "user"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
