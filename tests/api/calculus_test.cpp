// Differentiation and integration settings through the public interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "zuzizi/zuzizi.h"

namespace {

struct DerivativeSetting {
    const char* what;
    int32_t method;
    double parameter;
    double count;
    int32_t status;
};

const DerivativeSetting kDerivativeSettings[] = {
    {"Ridders step", 0, 20.0, 0.0, 0},
    {"central step", 1, 0.0001, 0.0, 0},
    {"interpolation spacing and count", 2, 0.001, 9.0, 0},
    {"count truncated to 1", 2, 0.001, 1.99, 0},
    {"count truncated to 0", 2, 0.001, 0.5, 1304},
    {"negative count", 2, 0.001, -1.0, 1304},
    {"NaN count", 2, 0.001, std::numeric_limits<double>::quiet_NaN(), 1304},
    {"count beyond the 32-bit range saturates", 2, 0.001, 1e300, 0},
    {"count ignored by method 0", 0, 20.0, -5.0, 0},
    {"step too small", 0, 1e-16, 0.0, 1305},
    {"step too small wins over the count", 2, 1e-16, 0.0, 1305},
    {"smallest step", 1, 2.220446049250313e-15, 0.0, 0},
    {"negative step", 1, -1.0, 0.0, 1305},
    {"NaN step", 1, std::numeric_limits<double>::quiet_NaN(), 0.0, 1305},
    {"unknown method stored", 3, 1.0, 0.0, 0},
};

TEST(CalculusSettings, DerivativeMethodCodes)
{
    for (const DerivativeSetting& c : kDerivativeSettings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvSetDerivativeMethod(c.method, c.parameter, c.count), c.status);
    }
    ASSERT_EQ(qvSetDerivativeMethod(0, 20.0, 0.0), 0);
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.001, 9.0), 0);
}

struct IntegrationSetting {
    const char* what;
    int32_t method;
    double tolerance;
    int32_t count;
    int32_t extra;
    int32_t status;
};

const IntegrationSetting kIntegrationSettings[] = {
    {"trapezoid", 0, 1e-05, 20, 0, 0},
    {"Simpson", 1, 1e-05, 20, 0, 0},
    {"Romberg", 2, 1e-05, 20, 5, 0},
    {"Romberg, extra below 1", 2, 1e-06, 20, 0, 1538},
    {"Romberg, negative extra", 2, 1e-06, 20, -2, 1538},
    {"tolerance too small", 0, 1e-20, 20, 0, 1537},
    {"tolerance too small wins over extra", 2, 1e-20, 20, 0, 1537},
    {"NaN tolerance", 1, std::numeric_limits<double>::quiet_NaN(), 20, 0, 1537},
    {"smallest tolerance", 1, 2.220446049250313e-15, 20, 0, 0},
    {"any count is stored", 0, 1e-05, -7, 0, 0},
    {"unknown method stored", 9, 1e-05, 20, 0, 0},
};

TEST(CalculusSettings, IntegrationMethodCodes)
{
    for (const IntegrationSetting& c : kIntegrationSettings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvSetIntegrationMethod(c.method, c.tolerance, c.count, c.extra), c.status);
    }
    ASSERT_EQ(qvSetIntegrationMethod(0, 1e-05, 20, 0), 0);
    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 0), 0);
}

}  // namespace
