// The signatures every built-in implements, and the two ends of its status contract.
#pragma once

#include <cstdint>

#include "base/error_code.h"

namespace zuzizi {

// Every built-in takes its arguments in written order and a status last. It writes kOk on success;
// on failure it writes a nonzero code and returns 0 unless its own contract says otherwise.
using BuiltInFn1 = double (*)(double x, ErrorCode& status);
using BuiltInFn2 = double (*)(double x, double y, ErrorCode& status);
using BuiltInFnRealInt = double (*)(double x, std::int32_t n, ErrorCode& status);
using BuiltInFn3 = double (*)(double x, double y, double z, ErrorCode& status);

// The two ends of the status contract: a failure gives 0 with its code, a success its value.
inline double builtinFailure(ErrorCode code, ErrorCode& status) noexcept
{
    status = code;
    return 0.0;
}

inline double builtinResult(double value, ErrorCode& status) noexcept
{
    status = ErrorCode::kOk;
    return value;
}

}  // namespace zuzizi
