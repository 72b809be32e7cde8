// Start-up and shut-down of the library instance.
#include "api/platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "api/context.h"
#include "api/worker.h"
#include "workspace/pack.h"

namespace zuzizi {
namespace {

void reportStartUpFailure(std::FILE* errors, const char* message)
{
    std::fprintf(errors, "%s: %s\n", message, std::strerror(errno));
    std::fflush(errors);
}

}  // namespace

std::int32_t currentThreadId() noexcept { return static_cast<std::int32_t>(gettid()); }

bool startUp(std::FILE* errors) noexcept
{
    LibraryContext& ctx = context();
    if (ctx.instanceCount != 0) {
        reportStartUpFailure(errors, "Cannot launch more QV-Zuzizi instances");
        return false;
    }
    ctx.ownerThread = 0;
    ErrorCode status = ErrorCode::kOk;
    std::unique_ptr<Workspace> workspace(new (std::nothrow) Workspace);
    if (workspace == nullptr || !loadBuiltInSymbols(ctx.builtIns, status)) {
        ctx.builtIns = SymbolTable();  // with its storage: a refused start leaves nothing behind
        reportStartUpFailure(errors, "Cannot Initialize QV-Zuzizi. Out Of Memory");
        return false;
    }
    ctx.workspace = std::move(workspace);
    ctx.ownerThread = currentThreadId();
    ctx.instanceCount = 1;
    return true;
}

namespace {

// Stops a running evaluation, which owns the workspace, then deletes the live instance.
void releaseInstance(LibraryContext& ctx) noexcept
{
    stopAndJoinWorkers(ctx);
    ctx.workspace.reset();
    ctx.ownerThread = 0;
    ctx.instanceCount -= 1;
    // Emptied with its storage: once the library is unmapped nothing could reach what clear()
    // keeps, and a new load starts its own table.
    if (ctx.instanceCount == 0) ctx.builtIns = SymbolTable();
}

}  // namespace

void shutDown() noexcept
{
    LibraryContext& ctx = context();
    if (ctx.instanceCount == 0 || currentThreadId() != ctx.ownerThread) return;
    releaseInstance(ctx);
}

void unloadLibrary() noexcept
{
    // The unload hook runs only when the code is about to be unmapped, on whichever thread drops
    // the last reference; keeping the instance then would only leak it.
    LibraryContext& ctx = context();
    if (ctx.instanceCount == 0) {
        stopAndJoinWorkers(ctx);
        return;
    }
    releaseInstance(ctx);
}

}  // namespace zuzizi
