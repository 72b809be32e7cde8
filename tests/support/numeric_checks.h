// Helpers shared by the numeric tests: traces, relative comparisons, and a status no built-in
// writes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/error_code.h"

namespace zuzizi {

// A status value no function under test writes: a call that leaves it in place wrote nothing.
inline ErrorCode unwrittenStatus()
{
    return ErrorCode::kBusy;
}

inline std::string traceOf(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "x = %.17g", x);
    return text;
}

inline void expectRelative(double value, double expected, double tolerance)
{
    EXPECT_NEAR(value, expected, tolerance * std::fabs(expected));
}

}  // namespace zuzizi
