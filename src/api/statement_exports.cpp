// Exports of the statement family: add, replace, set, delete and read the statements of a pack.
#include "api/guard.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {

// Defined in the namespace with C linkage: these are the global functions zuzizi.h declares.
extern "C" {

QV_API int32_t qvAddExpression(int32_t packHandle, const char* packName, const char* text)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)addStatements(workspace, packHandle, hostString(packName), hostString(text), status);
        return status;
    });
}

QV_API int32_t qvSetExpression(int32_t packHandle, const char* packName, const char* text)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)replaceStatements(workspace, packHandle, hostString(packName), hostString(text),
                                status);
        return status;
    });
}

QV_API int32_t qvSetExpressionCte(int32_t packHandle, const char* packName, const char* name,
                                  double value)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)setStatementNumber(workspace, packHandle, hostString(packName), hostString(name),
                                 value, status);
        return status;
    });
}

QV_API int32_t qvSetInitValue(int32_t packHandle, const char* packName, const char* name,
                              double value)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)setInitialValue(workspace, packHandle, hostString(packName), hostString(name), value,
                              status);
        return status;
    });
}

QV_API int32_t qvDeleteExpression(int32_t packHandle, const char* packName, const char* name)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)deleteStatement(workspace, packHandle, hostString(packName), hostString(name),
                              status);
        return status;
    });
}

QV_API int32_t qvDeleteAllExpressions(int32_t packHandle, const char* packName)
{
    return runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)deleteAllStatements(workspace, packHandle, hostString(packName), status);
        return status;
    });
}

// A null `value` is not written through; the status is then that of the lookups.
QV_API int32_t qvGetValue(int32_t packHandle, const char* packName, const char* name, double* value)
{
    return readGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)readValue(workspace, packHandle, hostString(packName), hostString(name), value,
                        status);
        return status;
    });
}

}  // extern "C"

}  // namespace zuzizi
