// Cost of one call of a function of the language: the same integrand exp(-x*x)*sin(x) as a user
// function (its argument written into its parameter statement and its body parsed again) and as a
// host function (the argument passed as it is), integrated over [0, 3] by Simpson's rule to the
// relative tolerance 1e-10; reports the integrand evaluations per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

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
constexpr std::int32_t kSimpson = 1;

double hostIntegrand(const double* x, std::int32_t, void*, std::int32_t*)
{
    return std::exp(-x[0] * x[0]) * std::sin(x[0]);
}

// The integrand, declared once as the user function g or the host function gh; the circular
// functions in radians, as the host's std::sin.
const Symbol* integrand(bool host)
{
    static const Symbol user{"g", TokenKind::UFUNC1, std::monostate{}};
    static const Symbol native{"gh", TokenKind::UFUNC1, std::monostate{}};
    static const bool declared = qvDeclareFunction("g(x)=exp(-x*x)*sin(x)") == 0 &&
                                 qvDeclareHostFunction("gh", 1, hostIntegrand, nullptr) == 0 &&
                                 qvSetAngleMode(0) == 0;
    if (!declared) return nullptr;
    return host ? &native : &user;
}

bool integrateOnce(const Symbol& function, double& value)
{
    ErrorCode status = ErrorCode::kOk;
    return integrate(context().workspace->functionPacks, function, 0.0, 3.0, value, status);
}

std::int32_t acceptedStage(const Symbol& function)
{
    for (std::int32_t stages = 1; stages <= kMostStages; ++stages) {
        if (qvSetIntegrationMethod(kSimpson, kTolerance, stages, 0) != 0) return 0;
        double value = 0.0;
        if (integrateOnce(function, value)) return stages;
    }
    return 0;
}

void callCost(benchmark::State& state)
{
    const bool host = state.range(0) != 0;
    state.SetLabel(host ? "host function" : "user function");
    const Symbol* function = integrand(host);
    const std::int32_t stage = function != nullptr ? acceptedStage(*function) : 0;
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
    const double evaluations = static_cast<double>((std::int64_t{1} << (stage - 1)) + 1);
    state.counters["stages"] = stage;
    state.counters["evaluations/s"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(callCost)->Arg(0)->Arg(1)->ArgName("host")->Unit(benchmark::kMicrosecond);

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
