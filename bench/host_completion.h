// The host side of an evaluation in the benchmarks: the callback stores the status and wakes the
// waiting host, notifying after the unlock so the woken thread does not block on the mutex again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace bench {

struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::int32_t status = 0;
};

inline Completion completion;

inline void onEvaluated(std::int32_t status)
{
    {
        std::lock_guard lock(completion.mutex);
        completion.status = status;
        completion.finished = true;
    }
    completion.done.notify_one();
}

// Called before each request, so that the wait that follows sees only its own callback.
inline void arm()
{
    std::lock_guard lock(completion.mutex);
    completion.finished = false;
}

inline std::int32_t awaitCompletion()
{
    std::unique_lock lock(completion.mutex);
    completion.done.wait(lock, [] { return completion.finished; });
    return completion.status;
}

}  // namespace bench
