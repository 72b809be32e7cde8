// Fuzzes user function and constant declarations through the exports, with the listings read
// after every command into buffers of exactly the size a host computes, among pack edits and a
// final evaluation that call them.
//
// Input (up to its first NUL): commands separated by "|", each an operation letter and its
// argument. Lower-case letters after the operation letter pick packs "a" or "b" where one is
// needed; "name=rest" arguments are cut at their first "=". A command without a known letter is a
// declaration: of a function when a "(" comes before its first "=", of a constant otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation/driver.h"
#include "fuzz_support.h"

namespace zuzizi::fuzz {
namespace {

// Takes one pack-selecting character from the front of `argument`: "b" picks pack b, anything
// else pack a (an "a" is consumed, other characters are left).
const char* takePack(std::string_view& argument)
{
    if (!argument.empty() && (argument.front() == 'a' || argument.front() == 'b')) {
        const char* name = argument.front() == 'a' ? "a" : "b";
        argument.remove_prefix(1);
        return name;
    }
    return "a";
}

// Splits "name=rest" at its first "=" into two NUL-terminated strings.
void splitAtEquals(std::string_view argument, std::string& name, std::string& rest)
{
    std::size_t equals = argument.find('=');
    name = std::string(argument.substr(0, equals));
    rest = equals == std::string_view::npos ? "" : std::string(argument.substr(equals + 1));
}

// Declares a function when a "(" comes before the first "=", a constant otherwise.
void declare(const std::string& declaration)
{
    std::size_t open = declaration.find('(');
    bool function = open != std::string::npos && open < declaration.find('=');
    checkStatus(function ? qvDeclareFunction(declaration.c_str())
                         : qvDeclareConstant(declaration.c_str()));
}

void apply(char operation, std::string_view argument)
{
    std::string name;
    std::string rest;
    std::string text(argument);
    switch (operation) {
        case 'F': checkStatus(qvDeclareFunction(text.c_str())); break;
        case 'C': checkStatus(qvDeclareConstant(text.c_str())); break;
        case 'S':
            splitAtEquals(argument, name, rest);
            checkStatus(qvSetFunction(name.c_str(), rest.c_str()));
            break;
        case 'E':
            splitAtEquals(argument, name, rest);
            checkStatus(qvSetConstantExpression(name.c_str(), rest.c_str()));
            break;
        case 'V':
            checkStatus(qvSetConstant(text.c_str(), static_cast<double>(argument.size()) - 2.5));
            break;
        case 'D': checkStatus(qvDeleteFunction(text.c_str())); break;
        case 'K': checkStatus(qvDeleteConstant(text.c_str())); break;
        case 'Z': checkStatus(qvDeleteAllFunctions()); break;
        case 'z': checkStatus(qvDeleteAllConstants()); break;
        case 'P': {
            const char* pack = takePack(argument);
            checkStatus(qvDeclarePack(0, pack));
            break;
        }
        case 'A': {
            const char* pack = takePack(argument);
            checkStatus(qvAddExpression(0, pack, std::string(argument).c_str()));
            break;
        }
        case 'R': {
            const char* pack = takePack(argument);
            checkStatus(qvSetExpression(0, pack, std::string(argument).c_str()));
            break;
        }
        case 'N': {
            const char* pack = takePack(argument);
            std::string target(argument);
            checkStatus(qvSetExpressionCte(0, pack, target.c_str(), 1e300));
            checkStatus(qvSetInitValue(0, pack, target.c_str(), -0.5));
            break;
        }
        case 'X': {
            const char* pack = takePack(argument);
            checkStatus(qvDeleteExpression(0, pack, std::string(argument).c_str()));
            break;
        }
        case 'c': checkStatus(qvCopyPack(0, "a", 0, "b")); break;
        case 'm': checkStatus(qvMergePack(0, "b", 0, "a")); break;
        case 'i': {
            // A leading digit is the position (0 selects the anchor by name), "-" before it places
            // the source before the anchor.
            std::int32_t placement = 1;
            if (!argument.empty() && argument.front() == '-') {
                placement = -1;
                argument.remove_prefix(1);
            }
            std::int32_t position = 0;
            if (!argument.empty() && argument.front() >= '0' && argument.front() <= '9') {
                position = argument.front() - '0';
                argument.remove_prefix(1);
            }
            std::string anchor(argument);
            checkStatus(qvInsertPack(0, "a", 0, "b", position, anchor.c_str(), placement));
            break;
        }
        default: declare(std::string(1, operation) + text); break;
    }
}

// Evaluates every statement of every pack in turn, on the calling thread, with the stop raised
// after two seconds.
void evaluateAll()
{
    Workspace& workspace = *context().workspace;
    for (const char* packName : {"a", "b"}) {
        Pack* pack = findPack(workspace.packs, 0, packName);
        if (pack == nullptr) continue;
        std::vector<std::string> names;
        for (const Expression& statement : pack->expressions) names.push_back(statement.name);
        for (const std::string& statementName : names) {
            ErrorCode status = ErrorCode::kOk;
            bool evaluated = evaluateToStatement(workspace, 0, packName, statementName, status);
            checkStatus(toInt(status));
            if (evaluated != (status == ErrorCode::kOk)) std::abort();
        }
    }
}

void run(std::string_view input)
{
    startLibrary();
    resetWorkspace();
    BoundedTime bounded;
    input = input.substr(0, input.find('\0'));
    checkStatus(qvDeclarePack(0, "a"));
    while (!input.empty()) {
        std::size_t end = input.find('|');
        std::string_view command = input.substr(0, end);
        if (!command.empty()) apply(command.front(), command.substr(1));
        checkListing(PackKind::kFunction);
        checkListing(PackKind::kConstant);
        input = end == std::string_view::npos ? "" : input.substr(end + 1);
    }
    evaluateAll();
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
