// The entry guard every state-changing export applies, and the host-argument helpers.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

#include "api/context.h"
#include "workspace/pack.h"

namespace zuzizi {

// A null host string counts as the empty string.
inline std::string_view hostString(const char* text) noexcept
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Runs `operation(workspace)` unless an evaluation owns the workspace (kBusy). Exhausted memory
// becomes kOutOfMemory; nothing else can escape.
template <class Operation>
std::int32_t runGuarded(Operation&& operation) noexcept
{
    LibraryContext& ctx = context();
    if (ctx.busy.load() != 0) return toInt(ErrorCode::kBusy);
    if (ctx.workspace == nullptr) return toInt(ErrorCode::kOutOfMemory);
    try {
        return toInt(operation(*ctx.workspace));
    } catch (const std::bad_alloc&) {
        return toInt(ErrorCode::kOutOfMemory);
    }
}

// As runGuarded for the guarded counts, which answer -1 while busy.
template <class Count>
std::int32_t countGuarded(Count&& count) noexcept
{
    LibraryContext& ctx = context();
    if (ctx.busy.load() != 0 || ctx.workspace == nullptr) return -1;
    return count(*ctx.workspace);
}

}  // namespace zuzizi
