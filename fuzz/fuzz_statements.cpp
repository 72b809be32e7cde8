// Fuzzes statement texts and user declarations through parsing, storing and evaluation.
//
// Input: optional setting bytes (see applySettings), then, up to the first NUL, segments separated
// by "|": every segment but the last is a user function or constant declaration, the last is the
// statement text of a pack identified by a handle, which is then evaluated up to its last
// statement on the calling thread, with the stop raised after two seconds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/driver.h"
#include "fuzz_support.h"
#include "workspace/statements.h"

namespace zuzizi::fuzz {
namespace {

// The pack goes by its handle, so no user function or constant can take its identity.
constexpr std::int32_t kPackHandle = 7;

// 10 raised to `exponent`.
double powerOfTen(int exponent) { return std::pow(10.0, exponent); }

// Applies the settings the input selects on top of the modest ones, through the setting exports
// so that their checks apply. A selector byte below 0x10 picks the angle mode and the methods; one
// from 0x10 to 0x1F also takes the next five bytes as tolerance, stage count, extra stages,
// derivative step and derivative count, each kept small.
void applySettings(std::string_view& input)
{
    if (input.empty() || static_cast<unsigned char>(input.front()) >= 0x20) return;
    const auto selector = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    std::int32_t derivative = (selector >> 1) % 3;
    std::int32_t integration = ((selector >> 1) / 3) % 3;
    checkStatus(qvSetAngleMode((selector & 1) != 0 ? 0 : 1));
    if (selector < 0x10 || input.size() < 5) {
        context().settings.derivativeMethod = derivative;
        context().settings.integrationMethod = integration;
        return;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    if ((byte(2) & 0x80) != 0) integration = 3;
    if ((byte(3) & 0x80) != 0) derivative = 3;
    checkStatus(qvSetIntegrationMethod(integration, powerOfTen(-(byte(0) % 20)),
                                       byte(1) % 12 - 2, byte(2) % 10 - 1));
    checkStatus(qvSetDerivativeMethod(derivative, powerOfTen(2 - byte(3) % 20),
                                      byte(4) % 14 - 2));
    input.remove_prefix(5);
}

void declare(Workspace& workspace, std::string_view declaration)
{
    ErrorCode status = ErrorCode::kOk;
    if (declareUserFunction(workspace.functionPacks, declaration,
                            PackKind::kFunction, status) != nullptr) {
        return;
    }
    checkStatus(toInt(status));
    if (status != ErrorCode::kBadDeclaration) return;
    std::string function;
    status = ErrorCode::kOk;
    if (!constantAsFunction(declaration, function, status)) {
        checkStatus(toInt(status));
        return;
    }
    (void)declareUserFunction(workspace.functionPacks, function,
                              PackKind::kConstant, status);
    checkStatus(toInt(status));
}

// Reads back what an evaluation left: every value, through the export as a host reads it, and the
// listings, with buffers as large as the bodies they receive. After a successful evaluation every
// value passed the finiteness check.
void readBack(Workspace& workspace, Pack& pack, bool evaluated)
{
    for (const Expression& statement : pack.expressions) {
        double value = 0;
        ErrorCode status = ErrorCode::kOk;
        if (!readValue(workspace, kPackHandle, "", statement.name, &value, status)) std::abort();
        double exported = 0;
        if (qvGetValue(kPackHandle, "", statement.name.c_str(), &exported) != 0) std::abort();
        if (std::memcmp(&exported, &value, sizeof value) != 0) std::abort();
        if (evaluated && !std::isfinite(value)) std::abort();
    }
    for (PackKind kind : {PackKind::kFunction, PackKind::kConstant}) {
        std::size_t count = countPacks(workspace.functionPacks, kind);
        std::vector<char> heads(count * kListingSlotSize);
        std::vector<std::string> bodies;
        std::vector<char*> bodyPointers;
        bodies.reserve(count);
        for (const Pack& function : workspace.functionPacks) {
            if (function.kind != kind) continue;
            bodies.emplace_back(function.expressions.back().text.size() + 1, '\0');
            bodyPointers.push_back(bodies.back().data());
        }
        listUserFunctions(workspace.functionPacks, kind, heads.data(), bodyPointers.data());
    }
}

void run(std::string_view input)
{
    startLibrary();
    resetWorkspace();
    BoundedTime bounded;
    applySettings(input);
    // A host passes NUL-terminated strings: nothing after a NUL reaches the library.
    input = input.substr(0, input.find('\0'));
    Workspace& workspace = *context().workspace;
    std::size_t cut = input.rfind('|');
    std::string_view statements = cut == std::string_view::npos ? input : input.substr(cut + 1);
    std::string_view declarations = cut == std::string_view::npos ? "" : input.substr(0, cut);
    while (!declarations.empty()) {
        std::size_t end = declarations.find('|');
        declare(workspace, declarations.substr(0, end));
        declarations = end == std::string_view::npos ? "" : declarations.substr(end + 1);
    }
    ErrorCode status = ErrorCode::kOk;
    Pack* pack = createPack(workspace.packs, workspace.functionPacks, kPackHandle, "",
                            PackKind::kHost, status);
    if (pack == nullptr) std::abort();
    if (!addStatements(workspace, kPackHandle, "", statements, status)) {
        checkStatus(toInt(status));
        return;
    }
    if (pack->expressions.empty()) std::abort();
    std::string target = pack->expressions.back().name;
    status = ErrorCode::kOk;
    bool evaluated = evaluateToStatement(workspace, kPackHandle, "", target, status);
    checkStatus(toInt(status));
    if (evaluated != (status == ErrorCode::kOk)) std::abort();
    readBack(workspace, *pack, evaluated);
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
