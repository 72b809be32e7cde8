// A countdown on the global operator new of the test program: fails chosen allocations, counts
// the live ones.
#pragma once

#include <cstdint>

namespace zuzizi {

enum class FailureMode {
    kOnce,     // only the nth allocation fails
    kFromNth,  // the nth and every later allocation fail
};

enum class ArmedThreads {
    kCaller,  // the thread that arms the countdown
    kOthers,  // every other thread: the evaluation worker
};

// What the countdown saw between arming and disarming.
struct CountdownReport {
    std::int64_t allocations = 0;  // attempts on the armed threads, failed ones included
    std::int64_t failures = 0;     // attempts made to fail
};

// Arms the countdown: counting from 1, allocation `n` on the selected threads fails (and, with
// kFromNth, every one after it), as exhausted memory would: the throwing forms throw
// std::bad_alloc, the nothrow forms return nullptr. Allocations on other threads are not counted.
void armAllocationFailure(std::int64_t n, FailureMode mode, ArmedThreads threads) noexcept;

// Arms a countdown that never fails: only counts.
void armAllocationCount(ArmedThreads threads) noexcept;

// Disarms the countdown and reports what it saw since it was armed.
CountdownReport disarmAllocationFailure() noexcept;

// Blocks handed out by operator new and not yet given back, on every thread.
[[nodiscard]] std::int64_t liveAllocations() noexcept;

}  // namespace zuzizi
