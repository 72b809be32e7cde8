// Exports of the statement family: add, replace, set, delete and read the statements of a pack.
#include <algorithm>
#include <cstring>

#include "api/guard.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// The stored text of statement `name` of the pack, or nullptr with kPackNotFound or
// kStatementNotFound.
const std::string* statementText(Workspace& workspace, std::int32_t packHandle,
                                 const char* packName, const char* name, ErrorCode& status)
{
    // The pack is looked up before the statement, so when neither exists the caller gets
    // kPackNotFound. A null pack or statement name is searched for as the empty string.
    Pack* pack = findPack(workspace.packs, packHandle, hostString(packName));
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return nullptr;
    }
    const Expression* statement = findExpression(*pack, hostString(name));
    if (statement == nullptr) {
        status = ErrorCode::kStatementNotFound;
        return nullptr;
    }
    status = ErrorCode::kOk;
    // The pointer leads into the text held by the pack, not to a copy. It may be used only while
    // the caller's claim on the workspace lasts, so both callers finish with it inside their
    // readGuarded operation.
    return &statement->text;
}

}  // namespace

// Defined in the namespace with C linkage: these are the global functions zuzizi.h declares.
extern "C" {

QV_API int32_t qvAddExpression(int32_t packHandle, const char* packName, const char* text)
{
    // The lambda may capture the arguments by reference because runGuarded calls it before
    // returning. When the claim is refused it is not called at all, and the host gets kBusy
    // without its arguments having been looked at.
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
        // This status is returned only if replaceStatements comes back normally; a std::bad_alloc
        // thrown on the way skips this line and runGuarded answers kOutOfMemory instead.
        return status;
    });
}

QV_API int32_t qvSetExpressionCte(int32_t packHandle, const char* packName, const char* name,
                                  double value)
{
    // The number goes on as a double, so no text is formatted or parsed in this export.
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
    // A null name is passed on as an empty view, leaving deleteStatement to decide the status for
    // it as for any other name.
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
    // Claimed as a reader, so it can run beside other readers.
    return readGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        (void)readValue(workspace, packHandle, hostString(packName), hostString(name), value,
                        status);
        return status;
    });
}

QV_API int32_t qvGetExpressionTextSize(int32_t packHandle, const char* packName, const char* name,
                                       int32_t* size)
{
    return readGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        const std::string* text = statementText(workspace, packHandle, packName, name, status);
        // The terminator is counted: a stored text of 5 characters gives 6, the smallest buffer
        // qvGetExpressionText fills without cutting. When a lookup fails, `size` keeps its old
        // value.
        if (text != nullptr && size != nullptr) *size = static_cast<int32_t>(text->size() + 1);
        return status;
    });
}

// Writes at most `size` bytes: the text cut to `size` - 1 characters, and its terminator.
QV_API int32_t qvGetExpressionText(int32_t packHandle, const char* packName, const char* name,
                                   char* text, int32_t size)
{
    return readGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        const std::string* stored = statementText(workspace, packHandle, packName, name, status);
        // Sizes below 1 must leave here: with 0, the unsigned subtraction below would wrap to the
        // largest std::size_t and the whole text would be copied. For a statement that exists,
        // this early return still gives kOk.
        if (stored == nullptr || text == nullptr || size < 1) return status;
        // With 10 stored characters and `size` 4, min(10, 3) copies 3 and the terminator lands at
        // index 3, the buffer's last byte; with `size` 20 all 10 are copied and it lands at index
        // 10.
        const std::size_t length = std::min(stored->size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(text, stored->data(), length);
        text[length] = '\0';
        // A cut text also returns kOk, so a host learns of the cut only by comparing its buffer
        // with the result of qvGetExpressionTextSize.
        return status;
    });
}

}  // extern "C"

}  // namespace zuzizi
