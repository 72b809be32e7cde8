// Exports of host functions.
#include <cstdint>
#include <type_traits>

#include "api/guard.h"
#include "workspace/host_functions.h"
#include "zuzizi/zuzizi.h"

// The workspace stores the host's pointer as it is: both types must be the same.
static_assert(std::is_same_v<QvHostFunction, zuzizi::HostFunctionPointer>);

using zuzizi::ErrorCode;
using zuzizi::Workspace;

extern "C" {

QV_API int32_t qvDeclareHostFunctionWithFlags(const char* name, int32_t parameterCount,
                                              QvHostFunction function, void* userData,
                                              int32_t flags)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        // An unknown flag is refused with the other faults of the function itself.
        if ((flags & ~QV_HOST_THREAD_SAFE) != 0) return ErrorCode::kBadHostFunction;
        ErrorCode status = ErrorCode::kOk;
        const zuzizi::HostBinding binding{function, userData, parameterCount,
                                          (flags & QV_HOST_THREAD_SAFE) != 0};
        (void)zuzizi::declareHostFunction(workspace.packs, workspace.functionPacks,
                                          zuzizi::hostString(name), binding, status);
        return status;
    });
}

QV_API int32_t qvDeclareHostFunction(const char* name, int32_t parameterCount,
                                     QvHostFunction function, void* userData)
{
    return qvDeclareHostFunctionWithFlags(name, parameterCount, function, userData, 0);
}

QV_API int32_t qvDeleteHostFunction(const char* name)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)zuzizi::deleteHostFunction(workspace.functionPacks, zuzizi::hostString(name), status);
        return status;
    });
}

}  // extern "C"
