// The process-wide library context.
#include "api/context.h"

#include <new>

#include "workspace/pack.h"

namespace zuzizi {

// The context is constructed on first use and never destroyed: shut-down releases what it holds,
// and no exit-time destructor can run before or after the unload hook in an unknown order.
LibraryContext& context() noexcept
{
    alignas(LibraryContext) static unsigned char storage[sizeof(LibraryContext)];
    static LibraryContext* ctx = new (storage) LibraryContext;
    return *ctx;
}

namespace {

constexpr std::int32_t kReaders = 0xFFFC;  // the count of readers, bits 2 to 15

// The owners that exclude `claim`.
std::int32_t excluders(Claim claim) noexcept
{
    constexpr std::int32_t kEvaluation = static_cast<std::int32_t>(Claim::kEvaluation);
    constexpr std::int32_t kChange = static_cast<std::int32_t>(Claim::kChange);
    switch (claim) {
    case Claim::kEvaluation:
        return kEvaluation | kChange | kReaders;
    case Claim::kRead:
        return kEvaluation | kChange;
    case Claim::kNames:
        return kChange;
    case Claim::kChange:
        break;
    }
    return -1;  // every owner
}

}  // namespace

bool tryClaim(LibraryContext& ctx, Claim claim) noexcept
{
    const std::int32_t excluded = excluders(claim);
    std::int32_t owners = ctx.busy.load(std::memory_order_relaxed);
    // Retries only when another claim changed the word meanwhile, never while an owner excludes.
    while ((owners & excluded) == 0) {
        if (ctx.busy.compare_exchange_weak(owners, owners + static_cast<std::int32_t>(claim),
                                           std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void releaseClaim(LibraryContext& ctx, Claim claim) noexcept
{
    ctx.busy.fetch_sub(static_cast<std::int32_t>(claim), std::memory_order_release);
}

}  // namespace zuzizi
