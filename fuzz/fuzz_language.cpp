// Fuzzes the lexer and the parser with raw bytes, past every check that statement text passes
// before it reaches them: NULs, bytes above 0x7F, unbalanced parentheses and lone separators.
//
// Input: the whole of it is the text. The lexer reads it token by token into a scratch symbol
// table; then the parser evaluates it in a pack with statements a, b and x, among four user
// functions and a user constant, with the stop raised after two seconds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "evaluation/driver.h"
#include "fuzz_support.h"
#include "language/lexer.h"
#include "language/parser.h"
#include "workspace/statements.h"

namespace zuzizi::fuzz {
namespace {

const char* const kDeclarations[] = {"f(x)=x^2", "g(x,y)=x*y+f(x)", "h()=2", "t(x,y,z)=x-y+z"};

void declareFunctions(Workspace& workspace)
{
    ErrorCode status = ErrorCode::kOk;
    for (const char* declaration : kDeclarations) {
        if (declareUserFunction(workspace.functionPacks, declaration,
                                PackKind::kFunction, status) == nullptr) {
            std::abort();
        }
    }
    if (declareUserFunction(workspace.functionPacks, "c()=3",
                            PackKind::kConstant, status) == nullptr) {
        std::abort();
    }
}

// Reads every token: each call either returns a token with status kOk or fails with a catalogued
// status, the position only moves forward and never past the end, and the scan ends.
void lex(const FunctionPacks& functionPacks, std::string_view text)
{
    Pack scratch;
    ErrorCode status = ErrorCode::kOk;
    if (!makeScratchPack(scratch, PackKind::kHost, status)) std::abort();
    LexerState state;
    // Every character gives at most one token and one implicit product in front of it.
    const std::size_t limit = 2 * text.size() + 2;
    for (std::size_t tokens = 0;; ++tokens) {
        if (tokens > limit) std::abort();
        const std::size_t position = state.position;
        TokenValue value{};
        status = ErrorCode::kOk;
        const std::int32_t token =
            nextToken(value, NameScope(scratch.symbols, &functionPacks), text, state, status);
        if (state.position < position || state.position > text.size()) std::abort();
        if (token == kEndOfText) {
            if (status != ErrorCode::kOk) std::abort();
            return;
        }
        if (token == 0) {
            if (status == ErrorCode::kOk) std::abort();
            checkStatus(toInt(status));
            return;
        }
        if (status != ErrorCode::kOk) std::abort();
        if (token == static_cast<std::int32_t>(TokenKind::NUM) && !std::isfinite(value.number)) {
            std::abort();
        }
        if (token >= static_cast<std::int32_t>(TokenKind::VAR) &&
            token <= static_cast<std::int32_t>(TokenKind::UFUNC3) &&
            (value.symbol == nullptr || static_cast<std::int32_t>(value.symbol->kind) != token)) {
            std::abort();
        }
    }
}

// Evaluates the text in a pack with three statements; the result and the status agree.
void parse(Workspace& workspace, std::string_view text)
{
    Pack pack;
    ErrorCode status = ErrorCode::kOk;
    if (!makeScratchPack(pack, PackKind::kHost, status)) std::abort();
    for (const char* name : {"a", "b", "x"}) {
        if (addExpression(pack, workspace.functionPacks, name, "0", status) == nullptr) {
            std::abort();
        }
    }
    BoundedTime bounded;
    status = ErrorCode::kOk;
    const bool evaluated = parseAndEvaluate(evaluationCalls(), workspace.functionPacks, pack, text, status);
    if (evaluated != (status == ErrorCode::kOk)) std::abort();
    checkStatus(toInt(status));
    if (!evaluated) return;
    for (const Expression& statement : pack.expressions) {
        if (!std::isfinite(statement.value)) std::abort();
    }
}

void run(std::string_view text)
{
    startLibrary();
    resetWorkspace();
    Workspace& workspace = *context().workspace;
    declareFunctions(workspace);
    lex(workspace.functionPacks, text);
    parse(workspace, text);
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
