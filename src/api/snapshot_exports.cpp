// Exports of the workspace text: write the whole workspace out, replace it with one read back.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "api/guard.h"
#include "workspace/snapshot_reader.h"
#include "workspace/snapshot_writer.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

constexpr std::size_t kSlotLength = QV_SLOT_SIZE - 1;

// Copies `name`, cut to 131 characters, into a slot; a null slot is not written.
void writeSlot(char* slot, std::string_view name) noexcept
{
    if (slot == nullptr) return;
    const std::size_t length = name.size() < kSlotLength ? name.size() : kSlotLength;
    if (length != 0) std::memcpy(slot, name.data(), length);  // an empty view may hold null
    slot[length] = '\0';
}

ErrorCode saveWorkspace(const Workspace& workspace, char* buffer, std::int32_t bufferSize,
                        std::int32_t* size)
{
    ErrorCode status = ErrorCode::kOk;
    std::string text;
    if (!writeSnapshot(workspace, context().settings, text, status)) return status;
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return ErrorCode::kWorkspaceTextTooLong;
    }
    const auto needed = static_cast<std::int32_t>(text.size() + 1);
    if (size != nullptr) *size = needed;
    if (buffer == nullptr) return ErrorCode::kOk;
    if (bufferSize < needed) return ErrorCode::kTextBufferTooSmall;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return ErrorCode::kOk;
}

// Builds the new workspace aside and swaps it in only once all of it has been read: a failure
// leaves the workspace, the settings and the failure report as they were.
ErrorCode loadWorkspace(const Workspace& workspace, std::string_view text, std::int32_t* line,
                        char* name)
{
    if (line != nullptr) *line = 0;
    writeSlot(name, {});
    LibraryContext& ctx = context();
    auto fresh = std::make_unique<Workspace>();
    Settings loaded;
    SnapshotFault fault;
    ErrorCode status = ErrorCode::kOk;
    if (!readSnapshot(text, workspace.functionPacks, *fresh, loaded, fault, status)) {
        if (line != nullptr) *line = fault.line;
        writeSlot(name, fault.name);
        return status;
    }
    ctx.workspace.swap(fresh);
    ctx.settings = loaded;
    ctx.lastFailure = LastFailure{};
    return ErrorCode::kOk;
}

}  // namespace

extern "C" {

QV_API int32_t qvSaveWorkspace(char* buffer, int32_t bufferSize, int32_t* size)
{
    return readGuarded(
        [&](Workspace& workspace) { return saveWorkspace(workspace, buffer, bufferSize, size); });
}

// The load replaces the workspace, so it claims it alone, as every change does.
QV_API int32_t qvLoadWorkspace(const char* text, int32_t* line, char* name)
{
    return runGuarded([&](Workspace& workspace) {
        return loadWorkspace(workspace, hostString(text), line, name);
    });
}

}  // extern "C"
}  // namespace zuzizi
