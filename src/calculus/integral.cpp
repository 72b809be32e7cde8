// Numerical definite integration: trapezoid refinement, Simpson's rule built on it, and Romberg
// extrapolation of the trapezoid stages.
//
// Every method refines one sequence of trapezoid stages T(1), T(2), ...: stage n >= 2 adds the
// 2^(n-2) midpoints of the previous stage, so J stages cost about 2^(J-1) evaluations. Method 0
// accepts a stage when it changed by less than the relative tolerance; method 1 applies the same
// test to the Simpson estimates (4 T(n) - T(n-1)) / 3; method 2 extrapolates the last K stages to a
// zero step with Neville's algorithm and accepts when the last correction is within the relative
// tolerance. Methods 0 and 1 give 0 once two successive estimates are both below 2^-52 in
// magnitude.
#include "calculus/integral.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "base/runtime.h"
#include "calculus/point_function.h"

namespace zuzizi {
namespace {

constexpr double kUnset = -1e30;                 // start value of the previous estimates
constexpr double kZero = 2.220446049250313e-16;  // 2^-52: estimates below it count as zero
constexpr double kOneThird = 0.3333333333333333;
constexpr double kStepRatio = 0.25;  // step factor ratio between Romberg stages
// Stage n costs 2^(n-2) evaluations, so no stage beyond 64 can ever be completed; a larger stage
// count behaves as 64, which keeps the point count of every stage representable.
constexpr std::int32_t kStageLimit = 64;

// The trapezoid stages of one integration. Each integration owns its own, so an integrand that
// itself integrates does not disturb the stages of the outer one.
class TrapezoidStages {
public:
    TrapezoidStages(const PointFunction& function, double lower, double upper)
        : function_(function), a_(lower), b_(upper)
    {
    }

    // Computes the next stage and gives its value. Before each interior point the stop flag is
    // polled (kStopped); a failing evaluation passes its code on.
    [[nodiscard]] bool next(double& value, ErrorCode& status)
    {
        ++stage_;
        if (stage_ == 1) {
            double fa = 0.0;
            double fb = 0.0;
            if (!evaluate(a_, fa, status) || !evaluate(b_, fb, status)) return false;
            value_ = (b_ - a_) * (fb + fa) * 0.5;
        } else {
            const std::uint64_t points = std::uint64_t{1} << (stage_ - 2);
            const double e = 1.0 / static_cast<double>(points);
            const double del = (b_ - a_) * e;
            double x = a_ + del * 0.5;
            double sum = 0.0;
            for (std::uint64_t k = 0; k < points; ++k) {
                if (stopRequested()) {
                    status = ErrorCode::kStopped;
                    return false;
                }
                double fx = 0.0;
                if (!evaluate(x, fx, status)) return false;
                sum = sum + fx;
                x = x + del;
            }
            value_ = ((b_ - a_) * e * sum + value_) * 0.5;
        }
        value = value_;
        return true;
    }

private:
    bool evaluate(double x, double& fx, ErrorCode& status)
    {
        const double point[] = {x};
        return function_.valueAt(point, fx, status);
    }

    const PointFunction& function_;
    double a_;
    double b_;
    std::int32_t stage_ = 0;
    double value_ = 0.0;
};

bool stopped(ErrorCode& status)
{
    if (!stopRequested()) return false;
    status = ErrorCode::kStopped;
    return true;
}

// Acceptance of methods 0 and 1: the estimate changed by less than the relative tolerance, or it
// and the previous one are both zero (then the result is 0).
bool acceptable(double estimate, double previous, double tolerance, double& result)
{
    if (std::fabs(previous) * tolerance > std::fabs(estimate - previous)) {
        result = estimate;
        return true;
    }
    if (std::fabs(estimate) < kZero && std::fabs(previous) < kZero) {
        result = 0.0;
        return true;
    }
    return false;
}

bool trapezoid(TrapezoidStages& stages, std::int32_t count, double tolerance, double& result,
               ErrorCode& status)
{
    double previous = kUnset;
    const std::int32_t last = std::min(count, kStageLimit);
    for (std::int32_t n = 1; n <= last; ++n) {
        double s = 0.0;
        if (!stages.next(s, status)) return false;
        if (stopped(status)) return false;
        if (acceptable(s, previous, tolerance, result)) return true;
        previous = s;
    }
    status = ErrorCode::kTrapezoidNotConverged;
    return false;
}

// Because both start values are -1e30, the first two estimates are never accepted with a tolerance
// below 1; from the third stage on the Simpson estimates are compared with each other.
bool simpson(TrapezoidStages& stages, std::int32_t count, double tolerance, double& result,
             ErrorCode& status)
{
    if (count < 1) {
        status = ErrorCode::kSimpsonNotConverged;
        return false;
    }
    double previous = kUnset;
    double previousStage = kUnset;
    const std::int32_t last = std::min(count, kStageLimit);
    for (std::int32_t n = 1; n <= last; ++n) {
        double t = 0.0;
        if (!stages.next(t, status)) return false;
        if (stopped(status)) return false;
        const double s = (4.0 * t - previousStage) * kOneThird;
        if (acceptable(s, previous, tolerance, result)) return true;
        previous = s;
        previousStage = t;
    }
    status = ErrorCode::kSimpsonNotConverged;
    return false;
}

// Neville's algorithm: the polynomial through the points (steps[i], values[i]) evaluated at a zero
// step. It starts from the point whose step is nearest zero (the first on a tie) and adds one
// correction per order; `correction` is the last of them. `c` and `d` are work arrays of the
// points' size. Two equal steps give kRombergEqualStepFactors.
bool extrapolateToZero(std::span<const double> steps, std::span<const double> values,
                       std::vector<double>& c, std::vector<double>& d, double& value,
                       double& correction, ErrorCode& status)
{
    const std::size_t size = steps.size();
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < size; ++i) {
        if (std::fabs(steps[i]) < std::fabs(steps[nearest])) nearest = i;
    }
    std::copy(values.begin(), values.end(), c.begin());
    std::copy(values.begin(), values.end(), d.begin());
    double estimate = values[nearest];
    // `p` counts the points below the path through the tableau; the next correction comes from
    // above it (c) while that keeps the path central, else from below (d).
    std::size_t p = nearest;
    double last = 0.0;
    for (std::size_t m = 1; m < size; ++m) {
        for (std::size_t i = 0; i < size - m; ++i) {
            if (stopped(status)) return false;
            const double w = c[i + 1] - d[i];
            double den = steps[i] - steps[i + m];
            if (den == 0.0) {
                status = ErrorCode::kRombergEqualStepFactors;
                return false;
            }
            den = w / den;
            d[i] = steps[i + m] * den;
            c[i] = steps[i] * den;
        }
        if (2 * p < size - m) {
            last = c[p];
        } else {
            last = d[p - 1];
            p -= 1;
        }
        estimate = estimate + last;
    }
    value = estimate;
    correction = last;
    return true;
}

// A single stage per extrapolation (extra = 1) yields no correction to judge the estimate by, so
// nothing is accepted and the method ends with kRombergNotConverged.
bool romberg(TrapezoidStages& stages, std::int32_t count, std::int32_t extra, double tolerance,
             double& result, ErrorCode& status)
{
    if (count < 1) {
        status = ErrorCode::kRombergNotConverged;
        return false;
    }
    const std::int32_t last = std::min(count, kStageLimit);
    const bool extrapolates = extra >= 2 && extra <= last;
    const std::size_t points = extrapolates ? static_cast<std::size_t>(extra) : 0;
    std::vector<double> s(static_cast<std::size_t>(last));
    std::vector<double> h(static_cast<std::size_t>(last) + 1);
    std::vector<double> c(points);
    std::vector<double> d(points);
    h[0] = 1.0;
    for (std::int32_t n = 1; n <= last; ++n) {
        const auto stage = static_cast<std::size_t>(n - 1);
        if (!stages.next(s[stage], status)) return false;
        if (stopped(status)) return false;
        if (extrapolates && n >= extra) {
            const std::size_t first = stage + 1 - points;
            double value = 0.0;
            double correction = 0.0;
            if (!extrapolateToZero(std::span(h).subspan(first, points),
                                   std::span(s).subspan(first, points), c, d, value, correction,
                                   status)) {
                return false;
            }
            if (std::fabs(value) * tolerance >= std::fabs(correction)) {
                result = value;
                return true;
            }
        }
        h[stage + 1] = kStepRatio * h[stage];
    }
    status = ErrorCode::kRombergNotConverged;
    return false;
}

bool integrateWith(const Settings& settings, TrapezoidStages& stages, double& result,
                   ErrorCode& status)
{
    switch (settings.integrationMethod) {
        case 0:
            return trapezoid(stages, settings.integrationCount[0], settings.integrationTolerance[0],
                             result, status);
        case 1:
            return simpson(stages, settings.integrationCount[1], settings.integrationTolerance[1],
                           result, status);
        case 2:
            return romberg(stages, settings.integrationCount[2], settings.integrationExtra,
                           settings.integrationTolerance[2], result, status);
        default:
            status = ErrorCode::kIntegrationMethodUnknown;
            return false;
    }
}

}  // namespace

bool integrate(const PointFunction& function, double lower, double upper, double& result,
               ErrorCode& status)
{
    if (!(lower < upper)) {
        status = ErrorCode::kIntegralLimitsNotIncreasing;
        return false;
    }
    if (function.arity != 1) {
        status = ErrorCode::kSyntaxErrorAtIntegral;
        return false;
    }
    const Settings settings = zuzizi::settings();
    TrapezoidStages stages(function, lower, upper);
    return computeResult(result, status, [&](double& value, ErrorCode& code) {
        return integrateWith(settings, stages, value, code);
    });
}

}  // namespace zuzizi
