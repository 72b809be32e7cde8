// Exports of the copy, merge and insert family: the first pack is the source, the second the
// destination.
#include "api/guard.h"
#include "workspace/pack_transfer.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {

// Defined in the namespace with C linkage: these are the global functions zuzizi.h declares.
extern "C" {

QV_API int32_t qvCopyPack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                          const char* destinationName)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)copyPacks(workspace, sourceHandle, hostString(sourceName), destinationHandle,
                        hostString(destinationName), status);
        return status;
    });
}

QV_API int32_t qvMergePack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                           const char* destinationName)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)mergePacks(workspace, sourceHandle, hostString(sourceName), destinationHandle,
                         hostString(destinationName), status);
        return status;
    });
}

QV_API int32_t qvInsertPack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                            const char* destinationName, int32_t position, const char* anchorName,
                            int32_t placement)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)insertPacks(workspace, sourceHandle, hostString(sourceName), destinationHandle,
                          hostString(destinationName), position, hostString(anchorName), placement,
                          status);
        return status;
    });
}

}  // extern "C"

}  // namespace zuzizi
