// Exports of the pack family: declare, count and delete host packs.
#include "api/guard.h"
#include "workspace/packs.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {

// Defined in the namespace with C linkage: these are the global functions zuzizi.h declares.
extern "C" {

QV_API int32_t qvDeclarePack(int32_t packHandle, const char* packName)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)createPack(workspace.packs, workspace.functionPacks, packHandle, hostString(packName),
                         PackKind::kHost, status);
        return status;
    });
}

QV_API int32_t qvGetNumPacks(void)
{
    return countGuarded([](const Workspace& workspace) {
        return static_cast<int32_t>(countPacks(workspace.packs, PackKind::kHost));
    });
}

QV_API int32_t qvDeletePack(int32_t packHandle, const char* packName)
{
    return runGuarded([&](Workspace& workspace) {
        Pack* pack = findPack(workspace.packs, packHandle, hostString(packName));
        if (pack == nullptr) return ErrorCode::kPackNotFound;
        deletePack(workspace.packs, *pack);
        return ErrorCode::kOk;
    });
}

QV_API int32_t qvDeleteAllPacks(void)
{
    return runGuarded([](Workspace& workspace) {
        while (!workspace.packs.empty()) deletePack(workspace.packs, workspace.packs.front());
        return ErrorCode::kOk;
    });
}

}  // extern "C"

}  // namespace zuzizi
