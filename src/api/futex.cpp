// The futex system call behind the waits on a word.
#include "api/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace zuzizi {
namespace {

// The kernel reads the atomic's object representation as a plain 32-bit word.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* address(const std::atomic<std::uint32_t>& word) noexcept
{
    return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&word));
}

}  // namespace

void waitOnWord(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::chrono::steady_clock::time_point deadline) noexcept
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    const timespec timeout{static_cast<std::time_t>(seconds.count()),
                           static_cast<long>(nanoseconds.count())};
    // FUTEX_WAIT takes a relative time-out; an error (EAGAIN, EINTR, ETIMEDOUT) is a return too.
    (void)syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
}

void waitOnWord(const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    (void)syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void wakeOneOnWord(const std::atomic<std::uint32_t>& word) noexcept
{
    (void)syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace zuzizi
