// The pack driver: the tier of each evaluation, failure places, user-function calls.
#include "evaluation/driver.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "base/runtime.h"
#include "evaluation/compiled_tier.h"
#include "evaluation/function_calls.h"
#include "evaluation/number_literals.h"
#include "language/actions.h"
#include "language/parser.h"
#include "workspace/dependency_check.h"
#include "workspace/number_text.h"
#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

std::atomic<bool> referenceSelected{false};


// The lowest address of the calling thread's stack, learned once per thread; 0 when unknown.
std::uintptr_t stackLowEnd() noexcept
{
    thread_local const std::uintptr_t lowEnd = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t{0};
        void* base = nullptr;
        std::size_t size = 0;
        int failed = pthread_attr_getstack(&attributes, &base, &size);
        pthread_attr_destroy(&attributes);
        return failed != 0 ? std::uintptr_t{0} : reinterpret_cast<std::uintptr_t>(base);
    }();
    return lowEnd;
}

bool stackHasRoom() noexcept
{
    std::uintptr_t lowEnd = stackLowEnd();
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return lowEnd == 0 || (here > lowEnd && here - lowEnd > kStackReserve);
}

// Counts the user-function calls in progress on this thread; each evaluation thread has its own.
class CallDepth {
public:
    CallDepth() noexcept { ++depth_; }
    ~CallDepth() { --depth_; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

    [[nodiscard]] bool admitted() const noexcept
    {
        return depth_ <= kMaxCallDepth && stackHasRoom();
    }

private:
    static thread_local int depth_;
};

thread_local int CallDepth::depth_ = 0;

constexpr FunctionCalls kEvaluationCalls{callUserFunction, derivativeValue, integralValue};

// Writes each argument, as text the lexer reads back, into the parameter statements in order. The
// body statement is never taken for a parameter: more arguments than parameters change nothing.
bool writeArguments(Pack& function, std::span<const double> arguments, ErrorCode& status) noexcept
{
    std::size_t position = 1;
    for (double argument : arguments) {
        Expression* parameter = statementAt(function, position++);
        if (parameter == nullptr || parameter->name == kResultName) {
            status = ErrorCode::kStatementNotFound;
            return false;
        }
        NumberBuffer buffer;
        if (!setExpressionText(*parameter, formatArgument(argument, buffer), status)) return false;
    }
    return true;
}

// Calls the host function bound to `function` with the arguments as they are. The host's nonzero
// status ends the call unchanged; a value that is not finite fails as any operation's does. A stop
// requested while the host function ran ends the evaluation with kStopped as soon as it returns:
// both evaluation paths call host functions only here, so they stop alike.
bool callHostFunction(const Pack& function, std::span<const double> arguments, double& result,
                      ErrorCode& status) noexcept
{
    const HostBinding& host = function.host;
    std::int32_t hostStatus = 0;
    const double value = host.function(arguments.data(), static_cast<std::int32_t>(arguments.size()),
                                       host.userData, &hostStatus);
    if (stopRequested()) {
        status = ErrorCode::kStopped;
        return false;
    }
    status = hostStatus != 0 ? static_cast<ErrorCode>(hostStatus) : checkFinite(value);
    if (status != ErrorCode::kOk) return false;
    result = value;
    return true;
}

// evaluatePack; a failure of the parse is also placed in `where`, when there is one.
bool evaluateLocated(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                     FailureLocation* where, ErrorCode& status) noexcept
{
    try {
        if (!referenceEvaluationSelected()) {
            const FunctionCalls& calls = kEvaluationCalls;
            if (where == nullptr) {
                return evaluateCompiled(pack, functionPacks, calls, target, nullptr, status);
            }
            FailureReport report;
            if (evaluateCompiled(pack, functionPacks, calls, target, &report, status)) return true;
            locateFailure(pack, target, report, *where);
            return false;
        }
        // The reference tier: one computing parse of the joined statements.
        std::string text;
        if (!buildStatementText(pack, target, text, status)) return false;
        const FunctionCalls& calls = kEvaluationCalls;
        if (where == nullptr) return parseAndEvaluate(calls, functionPacks, pack, text, status);
        FailureReport report;
        if (parseAndEvaluate(calls, functionPacks, pack, text, report, status)) return true;
        locateFailure(pack, target, report, *where);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    return false;
}

// evaluateToStatement, with the parse's failure placed in `where` when there is one to place.
bool evaluateReported(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                      std::string_view statementName, FailureLocation* where,
                      ErrorCode& status) noexcept
{
    Pack* pack = findPack(workspace.packs, packHandle, packName);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    if (findExpression(*pack, statementName) == nullptr) {
        status = ErrorCode::kStatementNotFound;
        return false;
    }
    try {
        if (hasFunctionCycle(workspace.functionPacks, status)) return false;
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    return evaluateLocated(*pack, workspace.functionPacks, statementName, where, status);
}

}  // namespace

bool evaluateToStatement(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                         std::string_view statementName, ErrorCode& status) noexcept
{
    return evaluateReported(workspace, packHandle, packName, statementName, nullptr, status);
}

bool evaluateToStatement(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                         std::string_view statementName, FailureLocation& where,
                         ErrorCode& status) noexcept
{
    return evaluateReported(workspace, packHandle, packName, statementName, &where, status);
}

bool evaluatePack(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                  ErrorCode& status) noexcept
{
    return evaluateLocated(pack, functionPacks, target, nullptr, status);
}

bool callUserFunction(FunctionPacks& functionPacks, std::string_view name,
                      std::span<const double> arguments, double& result, ErrorCode& status) noexcept
{
    CallDepth depth;
    if (!depth.admitted()) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    Pack* function = name.empty() ? nullptr : findPack(functionPacks, 0, name);
    if (function == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    if (function->kind == PackKind::kHostFunction) {
        return callHostFunction(*function, arguments, result, status);
    }
    if (!writeArguments(*function, arguments, status)) return false;
    if (!evaluatePack(*function, functionPacks, kResultName, status)) return false;
    // The parse stored the body's value in its statement; evaluatePack found that statement.
    result = findExpression(*function, kResultName)->value;
    status = ErrorCode::kOk;
    return true;
}

const FunctionCalls& evaluationCalls() noexcept
{
    return kEvaluationCalls;
}

bool differentiate(FunctionPacks& functionPacks, const Symbol& function, std::span<const double> at,
                   double& result, ErrorCode& status)
{
    return differentiate(callUserFunction, functionPacks, function, at, result, status);
}

bool integrate(FunctionPacks& functionPacks, const Symbol& function, double lower, double upper,
               double& result, ErrorCode& status)
{
    return integrate(callUserFunction, functionPacks, function, lower, upper, result, status);
}

void useReferenceEvaluation(bool reference) noexcept
{
    referenceSelected.store(reference, std::memory_order_relaxed);
}

bool referenceEvaluationSelected() noexcept
{
    return referenceSelected.load(std::memory_order_relaxed);
}

}  // namespace zuzizi
