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

QV_API int32_t qvDeclareHostFunction(const char* name, int32_t parameterCount,
                                     QvHostFunction function, void* userData)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        const zuzizi::HostBinding binding{function, userData, parameterCount};
        (void)zuzizi::declareHostFunction(workspace.packs, workspace.functionPacks,
                                          zuzizi::hostString(name), binding, status);
        return status;
    });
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
