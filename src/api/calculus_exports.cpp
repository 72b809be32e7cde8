// The setting exports of numerical differentiation and integration.
#include <cmath>
#include <cstdint>
#include <limits>

#include "api/context.h"
#include "api/guard.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// The smallest step, spacing or tolerance a setter accepts.
constexpr double kSmallestSetting = 2.220446049250313e-15;

// True unless `value` is below the smallest accepted setting; NaN is refused as well, since it
// would silently turn every later derivative or integral into a failure.
bool largeEnough(double value) noexcept
{
    return value >= kSmallestSetting;
}

// `count` truncated toward zero to a 32-bit integer. Values beyond the 32-bit range saturate, and
// NaN gives 0, so it counts as below 1.
std::int32_t truncatedCount(double count) noexcept
{
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    constexpr double kSmallest = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(count)) return 0;
    if (count >= kLargest) return std::numeric_limits<std::int32_t>::max();
    if (count <= kSmallest) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(count);
}

ErrorCode setDerivativeMethod(Settings& settings, std::int32_t method, double parameter,
                              double count) noexcept
{
    if (!largeEnough(parameter)) return ErrorCode::kDerivativeParameterTooSmall;
    settings.derivativeMethod = method;
    switch (method) {
        case 0:
            settings.derivativeParameter[0] = parameter;
            break;
        case 1:
            settings.derivativeParameter[1] = parameter;
            break;
        case 2: {
            const std::int32_t n = truncatedCount(count);
            if (n < 1) return ErrorCode::kDerivativeCountBelowOne;
            settings.derivativeCount = n;
            settings.derivativeParameter[2] = parameter;
            break;
        }
        default:
            break;
    }
    return ErrorCode::kOk;
}

ErrorCode setIntegrationMethod(Settings& settings, std::int32_t method, double tolerance,
                               std::int32_t count, std::int32_t extra) noexcept
{
    if (!largeEnough(tolerance)) return ErrorCode::kIntegrationToleranceTooSmall;
    settings.integrationMethod = method;
    switch (method) {
        case 0:
        case 1:
            settings.integrationTolerance[static_cast<std::size_t>(method)] = tolerance;
            settings.integrationCount[static_cast<std::size_t>(method)] = count;
            break;
        case 2:
            if (extra < 1) return ErrorCode::kIntegrationExtraBelowOne;
            settings.integrationTolerance[2] = tolerance;
            settings.integrationExtra = extra;
            settings.integrationCount[2] = count;
            break;
        default:
            break;
    }
    return ErrorCode::kOk;
}

}  // namespace
}  // namespace zuzizi

extern "C" {

QV_API std::int32_t qvSetDerivativeMethod(std::int32_t method, double parameter, double count)
{
    return zuzizi::runGuarded([&](zuzizi::Workspace&) {
        return zuzizi::setDerivativeMethod(zuzizi::context().settings, method, parameter, count);
    });
}

QV_API std::int32_t qvSetIntegrationMethod(std::int32_t method, double tolerance,
                                           std::int32_t count, std::int32_t extra)
{
    return zuzizi::runGuarded([&](zuzizi::Workspace&) {
        return zuzizi::setIntegrationMethod(zuzizi::context().settings, method, tolerance, count,
                                            extra);
    });
}

}  // extern "C"
