// The entry guard every state-changing export applies, and the host-argument helpers.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "api/context.h"
#include "workspace/pack.h"

namespace zuzizi {

// A null host string counts as the empty string.
inline std::string_view hostString(const char* text) noexcept
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Holds a claim on the workspace for its lifetime, when tryClaim granted it.
class ClaimScope {
public:
    ClaimScope(LibraryContext& ctx, Claim claim) noexcept
        : ctx_(ctx), claim_(claim), held_(tryClaim(ctx, claim))
    {
    }
    ~ClaimScope()
    {
        if (held_) releaseClaim(ctx_, claim_);
    }
    ClaimScope(const ClaimScope&) = delete;
    ClaimScope& operator=(const ClaimScope&) = delete;

    [[nodiscard]] bool held() const noexcept { return held_; }

private:
    LibraryContext& ctx_;
    Claim claim_;
    bool held_;
};

// Runs `operation(workspace)` with the workspace claimed as `claim` says (a state-changing export
// alone, by default) for the whole operation; kBusy at once when another owner excludes it.
// Exhausted memory becomes kOutOfMemory; nothing else can escape.
template <class Operation>
std::int32_t runGuarded(Operation&& operation, Claim claim = Claim::kChange) noexcept
{
    LibraryContext& ctx = context();
    ClaimScope scope(ctx, claim);
    if (!scope.held()) return toInt(ErrorCode::kBusy);
    if (ctx.workspace == nullptr) return toInt(ErrorCode::kOutOfMemory);
    try {
        return toInt(operation(*ctx.workspace));
    } catch (const std::bad_alloc&) {
        return toInt(ErrorCode::kOutOfMemory);
    }
}

// As runGuarded for a reader, which shares the workspace with other readers.
template <class Operation>
std::int32_t readGuarded(Operation&& operation) noexcept
{
    return runGuarded(std::forward<Operation>(operation), Claim::kRead);
}

// As readGuarded for the guarded counts, which answer -1 while excluded.
template <class Count>
std::int32_t countGuarded(Count&& count) noexcept
{
    LibraryContext& ctx = context();
    ClaimScope scope(ctx, Claim::kRead);
    if (!scope.held() || ctx.workspace == nullptr) return -1;
    return count(*ctx.workspace);
}

}  // namespace zuzizi
