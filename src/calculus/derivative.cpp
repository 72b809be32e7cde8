// Numerical differentiation: Ridders extrapolation, the central difference, and the derivative of
// the interpolating polynomial through equally spaced samples.
//
// Method 0 extrapolates the difference quotient D(h) toward h = 0 over a shrinking sequence of
// steps h0, h0/1.4, h0/1.4^2, ... (at most 100), keeping the table entry with the smallest error
// estimate and stopping once the error starts to grow. Method 1 is D(h) for one step. Method 2
// samples the function at N - 1 points spaced s apart around x and differentiates the Lagrange
// polynomial through them at x; it is exact, up to rounding, for polynomials of degree below N - 1.
// For a function of two arguments D(h) is the mixed second difference, so methods 0 and 1 give the
// mixed second derivative.
#include "calculus/derivative.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/runtime.h"
#include "calculus/point_function.h"

namespace zuzizi {
namespace {

constexpr int kRiddersSteps = 100;
constexpr double kRiddersShrink = 0.7142857142857143;  // the double nearest 1 / 1.4
constexpr double kRiddersFactor = 1.9599999999999997;  // 1.4 * 1.4 in double
constexpr double kRiddersStartError = 1e30;
constexpr std::int64_t kProductPollMask = 0xFFFF;

// The function and the point it is differentiated at.
struct Differentiand {
    const PointFunction& function;
    std::span<const double> at;

    [[nodiscard]] bool value(std::span<const double> point, double& result, ErrorCode& status) const
    {
        return function.valueAt(point, result, status);
    }
};

// D(h): (f(x+h) - f(x-h)) / (h + h) for one coordinate; for two, the mixed second difference
// ((g(x+h,y+h) - g(x+h,y-h)) - (g(x-h,y+h) - g(x-h,y-h))) / (h*h*4). The points are evaluated in
// the order the terms are written.
bool differenceQuotient(const Differentiand& target, double h, double& quotient, ErrorCode& status)
{
    const double x = target.at[0];
    if (target.at.size() == 1) {
        const double ahead[] = {x + h};
        const double behind[] = {x - h};
        double forward = 0.0;
        double backward = 0.0;
        if (!target.value(ahead, forward, status)) return false;
        if (!target.value(behind, backward, status)) return false;
        quotient = (forward - backward) / (h + h);
        return true;
    }
    const double y = target.at[1];
    const double corners[4][2] = {{x + h, y + h}, {x + h, y - h}, {x - h, y + h}, {x - h, y - h}};
    double g[4] = {};
    for (int corner = 0; corner < 4; ++corner) {
        if (!target.value(corners[corner], g[corner], status)) return false;
    }
    quotient = ((g[0] - g[1]) - (g[2] - g[3])) / (h * h * 4.0);
    return true;
}

// Ridders' extrapolation of D(h) from h0. Entry A[j][i] of the table is built from A[j-1][i] and
// A[j-1][i-1], so only the newest two columns are kept. The first estimate with a non-NaN error is
// accepted even above 1e30, so a derivative of huge magnitude still receives its extrapolated
// value; a table without any such estimate gives kNotANumber rather than a value never computed.
bool ridders(const Differentiand& target, double h0, double& result, ErrorCode& status)
{
    std::array<double, kRiddersSteps> previous{};
    std::array<double, kRiddersSteps> current{};
    double h = h0;
    if (!differenceQuotient(target, h, previous[0], status)) return false;
    double err = kRiddersStartError;
    bool accepted = false;
    double best = 0.0;
    for (int i = 2; i <= kRiddersSteps; ++i) {
        h = h * kRiddersShrink;
        if (!differenceQuotient(target, h, current[0], status)) return false;
        double fac = kRiddersFactor;
        for (int j = 2; j <= i; ++j) {
            if (stopRequested()) {
                status = ErrorCode::kStopped;
                return false;
            }
            const double entry = (current[j - 2] * fac - previous[j - 2]) / (fac - 1.0);
            current[j - 1] = entry;
            fac = fac * kRiddersFactor;
            const double rowChange = std::fabs(entry - current[j - 2]);
            const double columnChange = std::fabs(entry - previous[j - 2]);
            // The larger change, NaN when either is NaN, so that such an entry is never accepted.
            const double errt =
                rowChange >= columnChange || std::isnan(rowChange) ? rowChange : columnChange;
            if (errt <= err || (!accepted && !std::isnan(errt))) {
                err = errt;
                best = entry;
                accepted = true;
            }
        }
        if (std::fabs(current[i - 1] - previous[i - 2]) >= 2.0 * err) break;
        previous.swap(current);
    }
    if (!accepted) {
        status = ErrorCode::kNotANumber;
        return false;
    }
    result = best;
    return true;
}

// The derivative at x of the Lagrange polynomial through the count - 1 samples x_k = x0 + k*s,
// x0 = x - (count div 2)*s. Every sample is taken before any arithmetic. More than
// kMaxPolynomialSamples samples fail with kOutOfMemory before any is taken: their store is not
// requested on a guess that an overcommitting system might grant and later take back by ending
// the process.
bool interpolatingPolynomial(const Differentiand& target, std::int32_t count, double spacing,
                             double& result, ErrorCode& status)
{
    const double x = target.at[0];
    const std::int64_t points = count > 1 ? std::int64_t{count} - 1 : 0;
    if (points > kMaxPolynomialSamples) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    const double x0 = x - static_cast<double>(count / 2) * spacing;
    auto abscissa = [&](std::int64_t k) { return x0 + static_cast<double>(k) * spacing; };

    auto samples = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(points));
    for (std::int64_t k = 0; k < points; ++k) {
        if (stopRequested()) {
            status = ErrorCode::kStopped;
            return false;
        }
        const double point[] = {abscissa(k)};
        if (!target.value(point, samples[static_cast<std::size_t>(k)], status)) return false;
    }

    double sum = 0.0;
    for (std::int64_t k = 0; k < points; ++k) {
        const double xk = abscissa(k);
        double weight = 0.0;
        for (std::int64_t i = 0; i < points; ++i) {
            if (i == k) continue;
            if (stopRequested()) {
                status = ErrorCode::kStopped;
                return false;
            }
            double product = 1.0;
            for (std::int64_t j = 0; j < points; ++j) {
                if (j == k || j == i) continue;
                // A product over a huge sample set takes long enough to need polls of its own.
                if ((j & kProductPollMask) == kProductPollMask && stopRequested()) {
                    status = ErrorCode::kStopped;
                    return false;
                }
                const double xj = abscissa(j);
                product = product * ((x - xj) / (xk - xj));
            }
            weight = weight + 1.0 / (xk - abscissa(i)) * product;
        }
        sum = sum + samples[static_cast<std::size_t>(k)] * weight;
    }
    result = sum;
    return true;
}

bool differentiateWith(const Settings& settings, const Differentiand& target, double& result,
                       ErrorCode& status)
{
    const std::size_t arity = target.function.arity;
    const bool accepted = arity != 0 && target.at.size() == arity &&
                          (settings.derivativeMethod == 0 || settings.derivativeMethod == 1 ||
                           (settings.derivativeMethod == 2 && arity == 1));
    if (!accepted) {
        status = ErrorCode::kDerivativeMethodRejectsKind;
        return false;
    }
    switch (settings.derivativeMethod) {
        case 0:
            return ridders(target, settings.derivativeParameter[0], result, status);
        case 1:
            return differenceQuotient(target, settings.derivativeParameter[1], result, status);
        default:
            return interpolatingPolynomial(target, settings.derivativeCount,
                                           settings.derivativeParameter[2], result, status);
    }
}

}  // namespace

bool differentiate(const PointFunction& function, std::span<const double> at, double& result,
                   ErrorCode& status)
{
    // The settings are read once: an evaluated user function cannot change them, but a copy keeps
    // this differentiation independent of any nested one.
    const Settings settings = zuzizi::settings();
    const Differentiand target{function, at};
    return computeResult(result, status, [&](double& value, ErrorCode& code) {
        return differentiateWith(settings, target, value, code);
    });
}

}  // namespace zuzizi
