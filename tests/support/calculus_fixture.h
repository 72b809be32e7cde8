// Fixture of the derivative and integral tests: the settings come back after each test, and a run
// checks that a failure leaves the result as it was.
#pragma once

#include <gtest/gtest.h>

#include "base/error_code.h"
#include "support/settings_scope.h"
#include "workspace/pack.h"

namespace zuzizi {

class CalculusFixture : public ::testing::Test {
protected:
    // `compute(result, status)` is one differentiation or integration.
    template <class Compute>
    ErrorCode runChecked(Compute compute)
    {
        ErrorCode status = ErrorCode::kOk;
        result_ = kUntouched;
        if (compute(result_, status)) {
            EXPECT_EQ(toInt(status), 0);
        } else {
            EXPECT_EQ(result_, kUntouched) << "a failure wrote a result";
        }
        return status;
    }

    static constexpr double kUntouched = -12345.0;
    FunctionPacks functionPacks_;
    double result_ = kUntouched;

private:
    SettingsScope settings_;
};

}  // namespace zuzizi
