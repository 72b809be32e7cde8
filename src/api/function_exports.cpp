// Exports of user functions and user constants.
#include <cstdint>
#include <string>

#include "api/guard.h"
#include "workspace/host_functions.h"
#include "workspace/packs.h"
#include "workspace/symbol_table.h"
#include "workspace/user_functions.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

ErrorCode declare(Workspace& workspace, std::string_view declaration, PackKind kind)
{
    ErrorCode status = ErrorCode::kOk;
    (void)declareUserFunction(workspace.functionPacks, declaration, kind, status);
    return status;
}

// The exports that change one user function or constant by name leave host functions alone: to
// them a host function's name is no user function's.
template <class Operation>
ErrorCode unlessHostFunction(Workspace& workspace, const char* name, Operation&& operation)
{
    if (findHostFunction(workspace.functionPacks, hostString(name)) != nullptr) {
        return ErrorCode::kPackNotFound;
    }
    return operation();
}

// The number of arguments a call of a function of token kind `kind` takes; -1 for a kind that is
// no function's.
std::int32_t argumentCount(TokenKind kind) noexcept
{
    switch (kind) {
        case TokenKind::UFUNC0:
            return 0;
        case TokenKind::FNCT1:
        case TokenKind::UFUNC1:
            return 1;
        case TokenKind::FNCT2:
        case TokenKind::FNCTRI:
        case TokenKind::UFUNC2:
            return 2;
        case TokenKind::FNCT3:
        case TokenKind::UFUNC3:
            return 3;
        default:
            return -1;
    }
}

// The parameter count of the built-in, user or host function or user constant `name`, resolved
// as the lexer resolves it: built-ins first.
ErrorCode parameterCount(const Workspace& workspace, std::string_view name, std::int32_t* count)
{
    const Symbol* symbol = name.empty() ? nullptr : builtInSymbols().find(name);
    if (symbol == nullptr) symbol = workspace.functionPacks.symbols.find(name);
    const std::int32_t found = symbol != nullptr ? argumentCount(symbol->kind) : -1;
    if (found < 0) return ErrorCode::kPackNotFound;
    if (count != nullptr) *count = found;
    return ErrorCode::kOk;
}

}  // namespace
}  // namespace zuzizi

using zuzizi::ErrorCode;
using zuzizi::PackKind;
using zuzizi::Workspace;

extern "C" {

QV_API int32_t qvDeclareFunction(const char* declaration)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        return zuzizi::declare(workspace, zuzizi::hostString(declaration), PackKind::kFunction);
    });
}

QV_API int32_t qvDeclareConstant(const char* declaration)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        ErrorCode status = ErrorCode::kOk;
        std::string function;
        if (!zuzizi::constantAsFunction(zuzizi::hostString(declaration), function, status)) {
            return status;
        }
        return zuzizi::declare(workspace, function, PackKind::kConstant);
    });
}

// Also exported as qvSetConstantExpression: one operation for functions and constants alike.
QV_API int32_t qvSetFunction(const char* name, const char* body)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        return zuzizi::unlessHostFunction(workspace, name, [&] {
            ErrorCode status = ErrorCode::kOk;
            (void)zuzizi::setUserFunctionBody(workspace.functionPacks, zuzizi::hostString(name),
                                              zuzizi::hostString(body), status);
            return status;
        });
    });
}

QV_API int32_t qvSetConstantExpression(const char* name, const char* body)
    __attribute__((alias("qvSetFunction")));

QV_API int32_t qvSetConstant(const char* name, double value)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        return zuzizi::unlessHostFunction(workspace, name, [&] {
            ErrorCode status = ErrorCode::kOk;
            (void)zuzizi::setUserConstantValue(workspace.functionPacks, zuzizi::hostString(name),
                                               value, status);
            return status;
        });
    });
}

// Also exported as qvDeleteConstant.
QV_API int32_t qvDeleteFunction(const char* name)
{
    return zuzizi::runGuarded([&](Workspace& workspace) {
        return zuzizi::unlessHostFunction(workspace, name, [&] {
            ErrorCode status = ErrorCode::kOk;
            (void)zuzizi::deleteUserFunction(workspace.functionPacks, zuzizi::hostString(name),
                                             status);
            return status;
        });
    });
}

QV_API int32_t qvDeleteConstant(const char* name) __attribute__((alias("qvDeleteFunction")));

QV_API int32_t qvDeleteAllFunctions(void)
{
    return zuzizi::runGuarded([](Workspace& workspace) {
        zuzizi::deleteAllUserFunctions(workspace.functionPacks, PackKind::kFunction);
        return ErrorCode::kOk;
    });
}

QV_API int32_t qvDeleteAllConstants(void)
{
    return zuzizi::runGuarded([](Workspace& workspace) {
        zuzizi::deleteAllUserFunctions(workspace.functionPacks, PackKind::kConstant);
        return ErrorCode::kOk;
    });
}

// Reads only names and bodies, which an evaluation never changes, and the list of internal packs,
// which it never relinks: it answers while an evaluation runs, and -1 only while a state-changing
// export runs on another thread.
QV_API int32_t qvGetNumFunctions(void)
{
    zuzizi::LibraryContext& ctx = zuzizi::context();
    zuzizi::ClaimScope scope(ctx, zuzizi::Claim::kNames);
    if (!scope.held()) return -1;
    if (ctx.workspace == nullptr) return 0;
    return static_cast<int32_t>(
        zuzizi::countPacks(ctx.workspace->functionPacks, PackKind::kFunction));
}

QV_API int32_t qvGetNumConstants(void)
{
    return zuzizi::countGuarded([](const Workspace& workspace) {
        return static_cast<int32_t>(
            zuzizi::countPacks(workspace.functionPacks, PackKind::kConstant));
    });
}

// As qvGetNumFunctions, it answers while an evaluation runs; 2 while a state-changing export runs.
QV_API int32_t qvGetUserFunctions(char* heads, char** bodies)
{
    return zuzizi::runGuarded(
        [&](const Workspace& workspace) {
            zuzizi::listUserFunctions(workspace.functionPacks, PackKind::kFunction, heads, bodies);
            return ErrorCode::kOk;
        },
        zuzizi::Claim::kNames);
}

QV_API int32_t qvGetFunctionParameterCount(const char* name, int32_t* count)
{
    return zuzizi::readGuarded([&](const Workspace& workspace) {
        return zuzizi::parameterCount(workspace, zuzizi::hostString(name), count);
    });
}

QV_API int32_t qvGetUserConstants(char* heads, char** bodies)
{
    return zuzizi::readGuarded([&](const Workspace& workspace) {
        zuzizi::listUserFunctions(workspace.functionPacks, PackKind::kConstant, heads, bodies);
        return ErrorCode::kOk;
    });
}

}  // extern "C"
