// Exports that check a statement text or a function declaration without evaluating it, and the
// size a listing's body buffer needs.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "api/guard.h"
#include "language/text_check.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Copies `text`, cut to 131 characters, with its terminator.
void copySlot(std::array<char, 132>& slot, std::string_view text) noexcept
{
    const std::size_t length = std::min(text.size(), slot.size() - 1);
    std::memcpy(slot.data(), text.data(), length);
    slot[length] = '\0';
}

// Keeps what qvGetFailure and qvGetCheckWarning tell after the check that ended with `status`.
void keepCheck(LibraryContext& ctx, ErrorCode status, const CheckReport& report) noexcept
{
    ctx.lastFailure.status = status;
    copySlot(ctx.lastFailure.statement, report.where.statement);
    copySlot(ctx.lastFailure.name, report.where.name);
    ctx.lastFailure.offset = report.where.offset;
    const bool split = !report.splitName.empty();
    ctx.checkWarning = split ? ErrorCode::kNameReadAsSeveral : ErrorCode::kOk;
    copySlot(ctx.checkWarningName, report.splitName);
}

}  // namespace

extern "C" {

QV_API int32_t qvCheckExpression(int32_t packHandle, const char* packName, const char* text)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        CheckReport report;
        (void)checkStatementText(workspace, packHandle, hostString(packName), hostString(text),
                                 report, status);
        keepCheck(context(), status, report);
        return status;
    });
}

// Reads, as a reader, what the latest check kept.
QV_API int32_t qvGetCheckWarning(char* statementName)
{
    return readGuarded([&](const Workspace&) {
        const LibraryContext& ctx = context();
        if (statementName != nullptr) {
            const bool warned = ctx.checkWarning != ErrorCode::kOk;
            const std::size_t length = warned ? std::strlen(ctx.checkWarningName.data()) : 0;
            std::memcpy(statementName, ctx.checkWarningName.data(), length);
            statementName[length] = '\0';
        }
        return ctx.checkWarning;
    });
}

QV_API int32_t qvCheckFunction(const char* declaration)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)checkFunctionDeclaration(workspace, hostString(declaration), status);
        return status;
    });
}

// Like the function listing, it reads only names and bodies, which an evaluation never changes, so
// it answers while one runs; 2 only while a state-changing export runs on another thread.
QV_API int32_t qvGetUserFunctionBodySize(const char* name, int32_t* size)
{
    return runGuarded(
        [&](Workspace& workspace) {
            std::string_view wanted = hostString(name);
            Pack* function =
                wanted.empty() ? nullptr : findPack(workspace.functionPacks, 0, wanted);
            const Expression* body =
                function != nullptr ? findExpression(*function, kResultName) : nullptr;
            if (body == nullptr) return ErrorCode::kPackNotFound;
            if (size != nullptr) *size = static_cast<int32_t>(body->text.size() + 1);
            return ErrorCode::kOk;
        },
        Claim::kNames);
}

}  // extern "C"

}  // namespace zuzizi
