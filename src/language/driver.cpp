// Pack evaluation driver: statement text, one parse per evaluation, user-function calls.
#include "language/driver.h"

#include <pthread.h>

#include <cstdint>
#include <new>

#include "evaluation/compiler.h"
#include "evaluation/program.h"
#include "language/parser.h"
#include "workspace/dependency_check.h"
#include "workspace/number_text.h"
#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// The lowest address of the calling thread's stack, learned once per thread; 0 when unknown.
std::uintptr_t stackLowEnd() noexcept
{
    // The lambda runs at the first call on each thread; later calls only read the stored address,
    // which keeps the test cheap enough for every user-function call.
    thread_local const std::uintptr_t lowEnd = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t{0};
        void* base = nullptr;
        std::size_t size = 0;
        int failed = pthread_attr_getstack(&attributes, &base, &size);
        // Done before the result is examined, so the attributes are released on both outcomes.
        pthread_attr_destroy(&attributes);
        return failed != 0 ? std::uintptr_t{0} : reinterpret_cast<std::uintptr_t>(base);
    }();
    return lowEnd;
}

bool stackHasRoom() noexcept
{
    std::uintptr_t lowEnd = stackLowEnd();
    // This function's own frame marks how far the stack, which grows downwards, is already in use.
    auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // An unknown end passes, leaving the depth limit as the only bound. The first comparison keeps
    // the unsigned subtraction from wrapping. With an 8 MiB stack, calls are refused once about 7
    // MiB are used.
    return lowEnd == 0 || (here > lowEnd && here - lowEnd > kStackReserve);
}

// Counts the user-function calls in progress on this thread; each evaluation thread has its own.
class CallDepth {
public:
    CallDepth() noexcept { ++depth_; }
    ~CallDepth() { --depth_; }
    // A copy would lower the count a second time for a single increase.
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;

    [[nodiscard]] bool admitted() const noexcept
    {
        // The count includes the call being tested, so the 10000th nested call passes and the
        // 10001st does not. The stack test catches threads whose stack runs out sooner.
        return depth_ <= kMaxCallDepth && stackHasRoom();
    }

private:
    static thread_local int depth_;
};

thread_local int CallDepth::depth_ = 0;

// Writes each argument, as text the lexer reads back, into the parameter statements in order. The
// body statement is never taken for a parameter: more arguments than parameters change nothing.
bool writeArguments(Pack& function, std::span<const double> arguments, ErrorCode& status) noexcept
{
    std::size_t position = 1;
    // Parameters beyond the given arguments keep the text they had.
    for (double argument : arguments) {
        Expression* parameter = statementAt(function, position++);
        if (parameter == nullptr || parameter->name == kResultName) {
            status = ErrorCode::kStatementNotFound;
            return false;
        }
        NumberBuffer buffer;
        // Passing through 15-digit text rounds the value: 1/3 reaches the body as
        // 0.333333333333333.
        if (!setExpressionText(*parameter, formatArgument(argument, buffer), status)) return false;
    }
    return true;
}

}  // namespace

bool evaluateToStatement(Workspace& workspace, std::int32_t packHandle, std::string_view packName,
                         std::string_view statementName, ErrorCode& status) noexcept
{
    Pack* pack = findPack(workspace.packs, packHandle, packName);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    // Tested ahead of the cycle search, so a missing statement is reported even when the functions
    // also form a cycle.
    if (findExpression(*pack, statementName) == nullptr) {
        status = ErrorCode::kStatementNotFound;
        return false;
    }
    try {
        // Done once per request; nested calls enter through callUserFunction and do not repeat it.
        // Without it a cycle would end only at the depth or stack limit, as kOutOfMemory.
        if (hasFunctionCycle(workspace.functionPacks, status)) return false;
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    return evaluatePack(*pack, workspace.functionPacks, statementName, status);
}

bool evaluatePack(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                  ErrorCode& status) noexcept
{
    try {
        // The compiled evaluation is the usual path; the reference one joins the statements into
        // text and parses that. The surrounding try covers both, as this function may not throw.
        if (!referenceEvaluationSelected()) {
            return evaluateCompiled(pack, functionPacks, target, status);
        }
        std::string text;
        if (!buildStatementText(pack, target, text, status)) return false;
        return parseAndEvaluate(functionPacks, pack, text, status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
}

bool buildStatementText(const Pack& pack, std::string_view target, std::string& buffer,
                        ErrorCode& status)
{
    std::size_t length = 0;
    auto last = pack.expressions.begin();
    for (; last != pack.expressions.end(); ++last) {
        // The 2 stands for "=" and ";": name "x" with text "1+2" takes 1 + 3 + 2 = 6 characters,
        // "x=1+2;".
        length += last->name.size() + last->text.size() + 2;
        // Leaves `last` on the target itself, the first one if the name occurs twice.
        if (last->name == target) break;
    }
    if (last == pack.expressions.end()) {
        status = ErrorCode::kStatementNotFound;
        return false;
    }
    buffer.clear();
    buffer.reserve(length);
    for (auto statement = pack.expressions.begin();; ++statement) {
        buffer.append(statement->name).append(1, '=').append(statement->text).append(1, ';');
        // Tested after appending, so the target is included; `last` is known to be valid, so no
        // test for the end is needed.
        if (statement == last) break;
    }
    status = ErrorCode::kOk;
    return true;
}

bool callUserFunction(FunctionPacks& functionPacks, std::string_view name,
                      std::span<const double> arguments, double& result, ErrorCode& status) noexcept
{
    // A local object, so every return below lowers the count again, including a refusal.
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
    // Arguments overwrite the function's own statements, so two unfinished calls of one function
    // would share them; the cycle check in evaluateToStatement rules out such recursion.
    if (!writeArguments(*function, arguments, status)) return false;
    if (!evaluatePack(*function, functionPacks, kResultName, status)) return false;
    // The parse stored the body's value in its statement; evaluatePack found that statement.
    result = findExpression(*function, kResultName)->value;
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
