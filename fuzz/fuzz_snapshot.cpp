// Fuzzes the workspace-text loader: any input either loads or leaves the workspace byte for byte
// as it was; a loaded workspace saves to a text that loads again into the same bytes, and every
// statement of it evaluates to a catalogue status.
//
// Input (up to its first NUL): a workspace text. Two host functions, "h" of one parameter and "h2"
// of two, are declared before it is loaded, and a workspace stands that a failed load must keep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/driver.h"
#include "fuzz_support.h"

namespace zuzizi::fuzz {
namespace {

double hostOne(const double* x, std::int32_t, void*, std::int32_t*)
{
    return x[0] * 0.5 + 1;
}
double hostTwo(const double* x, std::int32_t, void*, std::int32_t*)
{
    return x[0] - x[1];
}

std::string saved()
{
    std::int32_t size = 0;
    checkStatus(qvSaveWorkspace(nullptr, 0, &size));
    std::string text(static_cast<std::size_t>(size), '\0');
    if (qvSaveWorkspace(text.data(), size, &size) != 0) std::abort();
    text.pop_back();
    return text;
}

std::int32_t load(const std::string& text)
{
    std::int32_t line = -1;
    char name[QV_SLOT_SIZE];
    const std::int32_t status = qvLoadWorkspace(text.c_str(), &line, name);
    checkStatus(status);
    if (line < 0 || (status == 0 && line != 0)) std::abort();
    return status;
}

void prepare()
{
    resetWorkspace();
    if (qvDeclareHostFunction("h", 1, hostOne, nullptr) != 0) std::abort();
    if (qvDeclareHostFunction("h2", 2, hostTwo, nullptr) != 0) std::abort();
}

// Evaluates every statement of every host pack in turn, on the calling thread.
void evaluateAll()
{
    Workspace& workspace = *context().workspace;
    std::vector<std::pair<std::int32_t, std::string>> packs;
    for (const Pack& pack : workspace.packs) {
        packs.emplace_back(pack.handle, pack.isNamed ? pack.name : std::string());
    }
    for (const auto& [handle, packName] : packs) {
        Pack* pack = findPack(workspace.packs, handle, packName);
        std::vector<std::string> names;
        for (const Expression& statement : pack->expressions) names.push_back(statement.name);
        for (const std::string& statementName : names) {
            ErrorCode status = ErrorCode::kOk;
            bool evaluated =
                evaluateToStatement(workspace, handle, packName, statementName, status);
            checkStatus(toInt(status));
            if (evaluated != (status == ErrorCode::kOk)) std::abort();
        }
    }
}

void run(std::string_view input)
{
    startLibrary();
    prepare();
    BoundedTime bounded;
    checkStatus(qvDeclarePack(0, "standing"));
    checkStatus(qvAddExpression(0, "standing", "x=h(2);y=h2(x,1)"));
    const std::string before = saved();
    const std::string text(input.substr(0, input.find('\0')));
    if (load(text) != 0) {
        if (saved() != before) std::abort();
        return;
    }
    const std::string loaded = saved();
    prepare();
    if (load(loaded) != 0 || saved() != loaded) std::abort();
    evaluateAll();
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
