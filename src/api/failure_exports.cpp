// Export of the place of the latest evaluation's failure.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "api/context.h"
#include "api/guard.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Copies `text`, cut to QV_SLOT_SIZE - 1 bytes, with its terminator; a null slot is not written.
void writeSlot(char* slot, std::string_view text) noexcept
{
    if (slot == nullptr) return;
    std::size_t length = std::min<std::size_t>(text.size(), QV_SLOT_SIZE - 1);
    std::memcpy(slot, text.data(), length);
    slot[length] = '\0';
}

}  // namespace

extern "C" {

// Reads, as a reader, what the worker wrote before it gave the workspace back; while an
// evaluation or a state-changing export runs, nothing is read.
QV_API int32_t qvGetFailure(char* statementName, int32_t* offset, char* name)
{
    LibraryContext& ctx = context();
    ClaimScope scope(ctx, Claim::kRead);
    if (!scope.held()) return toInt(ErrorCode::kBusy);
    const LastFailure& last = ctx.lastFailure;
    bool failed = last.status != ErrorCode::kOk;
    writeSlot(statementName, failed ? std::string_view(last.statement.data()) : "");
    writeSlot(name, failed ? std::string_view(last.name.data()) : "");
    if (offset != nullptr) *offset = failed ? last.offset : -1;
    return toInt(last.status);
}

}  // extern "C"

}  // namespace zuzizi
