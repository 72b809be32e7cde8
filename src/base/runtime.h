// What every floor of the library may read: the calculation settings and the stop flag.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zuzizi {

// Calculation settings; they change only through the guarded setting exports and keep their values
// for the life of the library.
struct Settings {
    std::int32_t angleMode = 1;  // 1 selects degrees for circular functions, anything else radians
    std::int32_t derivativeMethod = 0;
    std::array<double, 3> derivativeParameter = {20.0, 0.0001, 0.001};
    std::int32_t derivativeCount = 9;
    std::int32_t integrationMethod = 1;
    std::array<double, 3> integrationTolerance = {1e-05, 1e-05, 1e-05};
    std::array<std::int32_t, 3> integrationCount = {20, 20, 20};
    std::int32_t integrationExtra = 5;
};

// The one set of settings of the process.
Settings& settings() noexcept;

// 1 after a stop request for the running evaluation; the numerical loops poll it.
std::atomic<std::int32_t>& stopFlag() noexcept;

// True once a stop has been requested for the running evaluation; the numerical loops poll it on
// every iteration and end with kStopped.
inline bool stopRequested() noexcept
{
    return stopFlag().load(std::memory_order_relaxed) == 1;
}

}  // namespace zuzizi
