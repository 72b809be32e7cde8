// Speed of definite integrals of a built-in (exp) and of a user function (exp(-x*x)*sin(x)) over
// [0, 3] to the relative tolerance 1e-10, by method; reports the integrand evaluations per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "api/context.h"
#include "api/platform.h"
#include "calculus/integral.h"
#include "evaluation/driver.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"
#include "zuzizi/zuzizi.h"

namespace {

using namespace zuzizi;

constexpr double kTolerance = 1e-10;
constexpr std::int32_t kMostStages = 30;
constexpr std::int32_t kRombergExtra = 5;
constexpr double kLower = 0.0;
constexpr double kUpper = 3.0;

// The integrand: the catalogue's exp, or the user function g declared once.
const Symbol* integrand(bool user)
{
    static const Symbol userFunction{"g", TokenKind::UFUNC1, std::monostate{}};
    static const bool declared = qvDeclareFunction("g(x)=exp(-x*x)*sin(x)") == 0;
    if (!user) return context().builtIns.find("exp");
    return declared ? &userFunction : nullptr;
}

bool integrateOnce(const Symbol& function, double& value)
{
    ErrorCode status = ErrorCode::kOk;
    return integrate(context().workspace->functionPacks, function, kLower, kUpper, value, status);
}

// The stage at which `method` accepts the integral: the smallest stage count that succeeds, or 0.
std::int32_t acceptedStage(std::int32_t method, const Symbol& function)
{
    for (std::int32_t stages = 1; stages <= kMostStages; ++stages) {
        if (qvSetIntegrationMethod(method, kTolerance, stages, kRombergExtra) != 0) return 0;
        double value = 0.0;
        if (integrateOnce(function, value)) return stages;
    }
    return 0;
}

void integral(benchmark::State& state)
{
    const auto method = static_cast<std::int32_t>(state.range(0));
    const bool user = state.range(1) != 0;
    const char* methods[] = {"trapezoid", "Simpson", "Romberg"};
    state.SetLabel(std::string(user ? "user g " : "built-in exp ") + methods[method]);
    const Symbol* function = integrand(user);
    const std::int32_t stage = function != nullptr ? acceptedStage(method, *function) : 0;
    if (stage == 0) {
        state.SkipWithError("the integral is not accepted");
        return;
    }
    for (auto _ : state) {
        double value = 0.0;
        if (!integrateOnce(*function, value)) {
            state.SkipWithError("the integral failed");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
    // Stage n adds 2^(n-2) evaluations to the two of stage 1.
    const double evaluations = static_cast<double>((std::int64_t{1} << (stage - 1)) + 1);
    state.counters["stages"] = stage;
    state.counters["evaluations/s"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(integral)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"method", "user"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!startUp()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shutDown();
    return 0;
}
