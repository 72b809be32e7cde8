// The settings and the stop flag of the process.
#include "base/runtime.h"

namespace zuzizi {

// Plain data without a destructor: they outlast every exit-time destructor and the unload hook.
Settings& settings() noexcept
{
    static Settings current;
    return current;
}

std::atomic<std::int32_t>& stopFlag() noexcept
{
    static std::atomic<std::int32_t> flag{0};
    return flag;
}

}  // namespace zuzizi
