// Replaces every form of the global operator new and delete of the test program with malloc-based
// ones that a countdown can make fail. The library is linked statically into the program, so its
// allocations come here too.
#include "alloc/countdown_allocator.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zuzizi {
namespace {

// One shared set of atomics decides whether an allocation fails. Each operator new goes through
// allocate, which asks injectFailure first and turns to the C heap only if told to go on; each
// operator delete ends in release. A caller arms the countdown, runs the code under test, then
// disarms it to get the attempts seen and the failures injected. The live count runs whether armed
// or not, and arming does not reset it.
struct Countdown {
    std::atomic<bool> armed{false};
    std::atomic<std::int64_t> target{0};  // 0: count only
    std::atomic<bool> fromNth{false};
    std::atomic<bool> otherThreads{false};
    std::atomic<pthread_t> armingThread{};
    std::atomic<std::int64_t> seen{0};
    std::atomic<std::int64_t> failures{0};
    std::atomic<std::int64_t> live{0};
};

// Constant-initialised, so it is ready before the first allocation of any static constructor.
constinit Countdown countdown;

bool onArmedThread() noexcept
{
    const bool caller = pthread_equal(countdown.armingThread.load(), pthread_self()) != 0;
    // The inequality flips the choice when otherThreads is set: the arming thread gives true !=
    // true and is passed over, while another thread gives false != true and is selected.
    return caller != countdown.otherThreads.load();
}

// True when this allocation is to fail.
bool injectFailure() noexcept
{
    // The acquire load pairs with the release store in arm, so a thread that sees the flag set
    // also sees the settings stored before it. Threads turned away here use up no attempt.
    if (!countdown.armed.load(std::memory_order_acquire) || !onArmedThread()) return false;
    const std::int64_t attempt = countdown.seen.fetch_add(1) + 1;
    const std::int64_t target = countdown.target.load();
    // With target 3, attempt 3 alone fails, or 3, 4, 5 and so on if fromNth is set. The check for
    // target > 0 keeps fromNth from failing everything in a count-only run.
    const bool fails =
        target > 0 && (countdown.fromNth.load() ? attempt >= target : attempt == target);
    if (fails) countdown.failures.fetch_add(1);
    return fails;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept
{
    if (injectFailure()) return nullptr;
    // malloc(0) may return null, which callers would take for a failure.
    if (size == 0) size = 1;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        block = std::malloc(size);
    } else if (posix_memalign(&block, alignment, size) != 0) {
        // posix_memalign reports failure by its return code and need not leave block null.
        block = nullptr;
    }
    if (block != nullptr) countdown.live.fetch_add(1);
    return block;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept
{
    // Deleting null is legal and must not lower live, since no allocation raised it.
    if (block == nullptr) return;
    countdown.live.fetch_sub(1);
    // free accepts blocks from both malloc and posix_memalign, so the size and alignment given to
    // operator delete can be ignored.
    std::free(block);
}

void arm(std::int64_t target, FailureMode mode, ArmedThreads threads) noexcept
{
    // Switched off first, so threads that find it off skip the countdown while its settings
    // change.
    countdown.armed.store(false);
    countdown.target.store(target);
    countdown.fromNth.store(mode == FailureMode::kFromNth);
    countdown.otherThreads.store(threads == ArmedThreads::kOthers);
    countdown.armingThread.store(pthread_self());
    countdown.seen.store(0);
    countdown.failures.store(0);
    countdown.armed.store(true, std::memory_order_release);
}

}  // namespace

void armAllocationFailure(std::int64_t n, FailureMode mode, ArmedThreads threads) noexcept
{
    // Zero would mean count only, so an n of 0 or less becomes 1 and fails the first selected
    // allocation.
    arm(n < 1 ? 1 : n, mode, threads);
}

void armAllocationCount(ArmedThreads threads) noexcept
{
    arm(0, FailureMode::kOnce, threads);
}

CountdownReport disarmAllocationFailure() noexcept
{
    // Disarmed before the counters are read; they keep their values until the next arm.
    countdown.armed.store(false);
    return {countdown.seen.load(), countdown.failures.load()};
}

std::int64_t liveAllocations() noexcept
{
    return countdown.live.load();
}

}  // namespace zuzizi

using zuzizi::allocate;
using zuzizi::allocateOrThrow;
using zuzizi::release;

// Equal to the limit tested in allocate, so the forms without an alignment take the malloc branch.
constexpr std::size_t kPlain = alignof(std::max_align_t);

void* operator new(std::size_t size)
{
    return allocateOrThrow(size, kPlain);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size, kPlain);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(block);
}
