// Writes the workspace text: settings, functions, packs, values, in a fixed order.
#include "workspace/snapshot_writer.h"

#include <charconv>
#include <new>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "workspace/dependency_check.h"
#include "workspace/snapshot_format.h"

namespace zuzizi {
namespace {

using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// Sixteen characters hold every 32-bit value (the longest, -2147483648, takes 11), so the
// conversion cannot run out of room and its error code is not read.
void appendInteger(std::string& out, std::int32_t value)
{
    std::array<char, 16> buffer;
    char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void appendField(std::string& out, std::string_view text)
{
    out.append(text);
}
void appendField(std::string& out, std::int32_t value)
{
    appendInteger(out, value);
}
// Doubles go through appendExactNumber and integers through to_chars, so the overload picked by
// the argument's type decides the spelling. Passing an integer field as a double would change the
// bytes of the line.
void appendField(std::string& out, double value)
{
    appendExactNumber(out, value);
}

// Appends the keyword and each field after one space, then the line feed.
template <class... Fields>
void appendLine(std::string& out, std::string_view keyword, const Fields&... fields)
{
    // The blank goes before each field and never after the last, so "host", "h" and 2 give "host h
    // 2", and a keyword without fields would stand alone on its line.
    out.append(keyword);
    ((out.push_back(' '), appendField(out, fields)), ...);
    out.push_back('\n');
}

// A HIDDEN symbol hides the function of its name only while that is the declaration it recorded.
bool hidesFunction(const FunctionPacks& functionPacks, const Symbol& symbol) noexcept
{
    // The serial tells two declarations of one name apart: when the function is gone, or another
    // with a different serial now bears the name, the symbol hides nothing and no line is written
    // for it.
    const Pack* function = functionPacks.find(0, symbol.name);
    const std::uint64_t* serial = std::get_if<std::uint64_t>(&symbol.value);
    return function != nullptr && serial != nullptr && function->serial == *serial;
}

// The names every statement text and body mentions, and those the packs' HIDDEN symbols hide:
// the host functions among them are the ones a load needs.
NameSet mentionedNames(const Workspace& workspace)
{
    // This set is only asked whether it contains a name, never walked, so its hash order cannot
    // reach the text and the output stays the same from run to run.
    NameSet names;
    const Pack noParameters;
    for (const Pack& pack : workspace.packs) {
        for (const Expression& statement : pack.expressions) {
            for (Mention& mention : scanMentions(statement.text, noParameters)) {
                names.insert(std::move(mention.name));
            }
        }
        for (const Symbol& symbol : pack.symbols) {
            // The serial is not compared here, unlike in hidesFunction, so an outdated symbol can
            // only add a name to the set.
            if (symbol.kind == TokenKind::HIDDEN) names.insert(symbol.name);
        }
    }
    for (const Pack& function : workspace.functionPacks) {
        // Host functions have no body to scan. The test for an empty list must stay ahead of
        // back(), which is undefined on an empty list. Only the last statement is scanned, so the
        // body must come after the parameters.
        if (function.kind == PackKind::kHostFunction || function.expressions.empty()) continue;
        for (Mention& mention : scanMentions(function.expressions.back().text, function)) {
            names.insert(std::move(mention.name));
        }
    }
    return names;
}

void appendSettings(std::string& out, const Settings& settings)
{
    // The order of these three lines and of the fields within them is part of the format: the
    // reader refuses a line that is out of order or not of its form, so a change here needs the
    // same change there.
    appendLine(out, kAngleLine, settings.angleMode);
    appendLine(out, kDerivativeLine, settings.derivativeMethod, settings.derivativeParameter[0],
               settings.derivativeParameter[1], settings.derivativeParameter[2],
               settings.derivativeCount);
    appendLine(out, kIntegrationLine, settings.integrationMethod, settings.integrationTolerance[0],
               settings.integrationTolerance[1], settings.integrationTolerance[2],
               settings.integrationCount[0], settings.integrationCount[1],
               settings.integrationCount[2], settings.integrationExtra);
}

// The variables of a pack in table order. Those of a user function's pack matter too: a body
// may read what the function's last call left in them.
void appendVariables(std::string& out, const Pack& pack)
{
    // Symbols of other kinds are skipped, and a VAR symbol that holds no double is written as 0 so
    // that its line still has a value.
    for (const Symbol& symbol : pack.symbols) {
        if (symbol.kind != TokenKind::VAR) continue;
        const double* value = std::get_if<double>(&symbol.value);
        appendLine(out, kVariableLine, std::string_view(symbol.name),
                   value != nullptr ? *value : 0.0);
    }
}

void appendPack(std::string& out, const Pack& pack, const FunctionPacks& functionPacks)
{
    // An unnamed pack gets a line with the handle alone, not one with an empty name, which would
    // leave a trailing blank.
    if (pack.isNamed) {
        appendLine(out, kPackLine, pack.handle, std::string_view(pack.name));
    } else {
        appendLine(out, kPackLine, pack.handle);
    }
    // Statements precede all symbol lines of the pack. The text is the last field of its line,
    // after the name and the value.
    for (const Expression& statement : pack.expressions) {
        appendLine(out, kStatementLine, std::string_view(statement.name), statement.value,
                   std::string_view(statement.text));
    }
    for (const Symbol& symbol : pack.symbols) {
        if (symbol.kind == TokenKind::VAR) {
            const double* value = std::get_if<double>(&symbol.value);
            appendLine(out, kVariableLine, std::string_view(symbol.name),
                       value != nullptr ? *value : 0.0);
        } else if (symbol.kind == TokenKind::HIDDEN && hidesFunction(functionPacks, symbol)) {
            // The line carries the name without the serial, which is why a symbol whose serial no
            // longer matches must be left out: its name would now point at another declaration.
            appendLine(out, kHiddenLine, std::string_view(symbol.name));
        }
    }
}

}  // namespace

void appendFunctionLine(std::string& out, const Pack& pack)
{
    if (pack.kind == PackKind::kHostFunction) {
        appendLine(out, kHostLine, std::string_view(pack.name), pack.host.parameterCount);
        return;
    }
    // A constant gets no parentheses, "constant c=body", while a function without parameters keeps
    // an empty pair, "function f()=body".
    out.append(pack.kind == PackKind::kConstant ? kConstantLine : kFunctionLine);
    out.push_back(' ');
    out.append(pack.name);
    if (pack.kind == PackKind::kFunction) {
        out.push_back('(');
        bool first = true;
        for (const Expression& statement : pack.expressions) {
            // The result statement holds the body and is no parameter. With statements x, y and
            // the result, the loop writes "x,y", the flag putting a comma before every parameter
            // but the first.
            if (statement.name == kResultName) continue;
            if (!first) out.push_back(',');
            out.append(statement.name);
            first = false;
        }
        out.push_back(')');
    }
    out.push_back('=');
    auto body = pack.expressions.find(kResultName);
    if (body != pack.expressions.end()) out.append(body->text);
    out.push_back('\n');
}

bool writeSnapshot(const Workspace& workspace, const Settings& settings, std::string& out,
                   ErrorCode& status) noexcept
{
    try {
        // The text grows in a local string and reaches the caller only through the swap at the
        // end, so running out of memory halfway leaves `out` as it was.
        std::string text;
        text.append(kSnapshotHeader);
        text.push_back('\n');
        appendSettings(text, settings);
        // The names are gathered before any function line because host functions are written ahead
        // of the packs whose statements may mention them.
        const NameSet mentioned = mentionedNames(workspace);
        for (const Pack& function : workspace.functionPacks) {
            // Only host functions are filtered. User functions and constants are written even when
            // nothing mentions them, and the names in their bodies count as mentioned too.
            if (function.kind == PackKind::kHostFunction && !mentioned.contains(function.name)) {
                continue;
            }
            appendFunctionLine(text, function);
            appendVariables(text, function);
        }
        for (const Pack& pack : workspace.packs) appendPack(text, pack, workspace.functionPacks);
        text.append(kEndLine);
        text.push_back('\n');
        out.swap(text);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
