// Exports that check a statement text or a function declaration without evaluating it, and the
// size a listing's body buffer needs.
#include <cstdint>

#include "api/guard.h"
#include "language/text_check.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {

extern "C" {

QV_API int32_t qvCheckExpression(int32_t packHandle, const char* packName, const char* text)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)checkStatementText(workspace, packHandle, hostString(packName), hostString(text),
                                 status);
        return status;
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
