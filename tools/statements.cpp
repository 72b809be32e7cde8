// Statement texts as the calculator reads them, and the pack operations built on the library.
#include "statements.h"

#include <zuzizi/zuzizi.h>

#include <algorithm>
#include <utility>
#include <cstdio>

#include "evaluation.h"
#include "json_output.h"
#include "name_notes.h"
#include "text.h"

namespace zuzizi::calc {
namespace {

constexpr const char* kScratchPack = "calculatorscratch";

// Failures that belong to the pack or the user functions rather than to one statement.
bool belongsToStatement(std::int32_t status)
{
    switch (status) {
        case QV_OUT_OF_MEMORY:
        case QV_BUSY:
        case QV_STOPPED:
        case QV_PACK_NOT_FOUND:
        case QV_STATEMENT_NOT_FOUND:
        case QV_FUNCTION_CYCLE:
            return false;
        default:
            return true;
    }
}

// Names of bare expressions: a leading "_" that few of the user's own names have.
constexpr std::string_view kBarePrefix = "_expression";

// Appends the statement of `piece`, which starts at index `column` of line `line`.
void appendStatement(std::string_view piece, std::size_t line, std::size_t column,
                     std::vector<Statement>& statements, std::size_t& bareCount)
{
    std::string_view text = trimBlanks(piece);
    if (text.empty()) return;
    column += static_cast<std::size_t>(text.data() - piece.data());
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        std::string name = std::string(kBarePrefix) + std::to_string(++bareCount);
        statements.push_back(Statement{std::move(name), std::string(text), true, line, column});
        return;
    }
    statements.push_back(
        Statement{withoutBlanks(text.substr(0, equals)), std::string(text), false, line, column});
}

// Where the expression of a statement's text starts: after its "=", or at 0 for a bare one.
std::size_t expressionStart(const Statement& statement)
{
    if (statement.bare) return 0;
    std::size_t equals = statement.text.find('=');
    return equals == std::string::npos ? 0 : equals + 1;
}

// The index in the statement's text of the library's `offset`, which counts no blanks.
std::size_t displayIndex(const Statement& statement, std::int32_t offset)
{
    std::size_t index = expressionStart(statement);
    const std::string& text = statement.text;
    while (index < text.size() && (text[index] == ' ' || text[index] == '\t')) ++index;
    for (std::int32_t kept = 0; kept < offset && index < text.size(); ++kept) {
        ++index;
        while (index < text.size() && (text[index] == ' ' || text[index] == '\t')) ++index;
    }
    return index;
}

}  // namespace

std::string libraryText(const Statement& statement)
{
    return statement.bare ? statement.name + "=" + statement.text : statement.text;
}

std::vector<std::string> namesIn(std::string_view text, std::vector<std::size_t>* offsets)
{
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (digit(c) || c == '.') {
            while (digit(at(i)) || at(i) == '.') ++i;
        } else if ((letter(c) || c == '_') && !(c == 'E' && !letter(at(i + 1)))) {
            std::size_t start = i;
            while (letter(at(i)) || at(i) == '_') ++i;
            while (digit(at(i))) ++i;
            names.emplace_back(text.substr(start, i - start));
            if (offsets != nullptr) offsets->push_back(start);
        } else {
            ++i;
        }
    }
    return names;
}

std::string_view expressionOf(const Statement& statement)
{
    return std::string_view(statement.text).substr(expressionStart(statement));
}

std::vector<Statement> splitStatements(std::string_view source, std::size_t& bareCount)
{
    std::vector<Statement> statements;
    std::size_t start = 0;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    bool comment = false;
    for (std::size_t i = 0; i <= source.size(); ++i) {
        bool lineEnd = i == source.size() || source[i] == '\n';
        if (lineEnd || (!comment && (source[i] == ';' || source[i] == '#'))) {
            if (!comment) {
                appendStatement(source.substr(start, i - start), line, start - lineStart,
                                statements, bareCount);
            }
            comment = !lineEnd && source[i] == '#';
            start = i + 1;
        }
        if (lineEnd) {
            ++line;
            lineStart = i + 1;
        }
    }
    return statements;
}

std::vector<Statement> splitStatements(std::string_view source)
{
    std::size_t bareCount = 0;
    return splitStatements(source, bareCount);
}

void printStatement(const Statement& statement, double value)
{
    if (statement.bare) {
        if (recordJsonExpression(statement.text, value)) return;
        std::printf("%s\n", formatValue(value).c_str());
    } else {
        printValue(statement.name, value);
    }
}

std::string joinStatements(const std::vector<Statement>& statements)
{
    std::string text;
    for (const Statement& statement : statements) {
        if (!text.empty()) text.push_back(';');
        text += libraryText(statement);
    }
    return text;
}

std::size_t locateTextFault(const std::vector<Statement>& statements)
{
    if (qvDeclarePack(0, kScratchPack) != QV_OK) return Outcome::kNoFault;
    std::size_t fault = Outcome::kNoFault;
    for (std::size_t i = 0; i < statements.size() && fault == Outcome::kNoFault; ++i) {
        if (qvAddExpression(0, kScratchPack, libraryText(statements[i]).c_str()) != QV_OK) {
            fault = i;
        }
    }
    (void)qvDeletePack(0, kScratchPack);
    return fault;
}

Outcome evaluateStatements(const std::string& pack, const std::vector<Statement>& statements,
                           std::size_t last)
{
    Outcome outcome;
    outcome.status = evaluatePack(pack, statements[last].name);
    if (outcome.status == QV_OK) {
        for (std::size_t i = 0; i <= last; ++i) {
            double value = 0.0;
            outcome.status = qvGetValue(0, pack.c_str(), statements[i].name.c_str(), &value);
            if (outcome.status != QV_OK) return outcome;
            outcome.values.push_back(value);
        }
        return outcome;
    }
    // A stop is no fault of a statement, but the library names the one it ended in too.
    bool stopped = outcome.status == QV_STOPPED;
    if (!belongsToStatement(outcome.status) && !stopped) return outcome;
    // The library names the statement at fault; the statements before it kept their values.
    char statement[QV_SLOT_SIZE] = "";
    char name[QV_SLOT_SIZE] = "";
    std::int32_t offset = -1;
    if (qvGetFailure(statement, &offset, name) != outcome.status) return outcome;
    std::size_t fault = 0;
    while (fault <= last && statements[fault].name != statement) ++fault;
    if (fault > last) return outcome;
    if (!stopped) {
        outcome.fault = fault;
        outcome.offset = offset;
        outcome.name = name;
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < fault; ++i) {
        double value = 0.0;
        if (qvGetValue(0, pack.c_str(), statements[i].name.c_str(), &value) != QV_OK) {
            return outcome;
        }
        values.push_back(value);
    }
    outcome.values = std::move(values);
    return outcome;
}

void reportOutcome(const Outcome& outcome, const std::vector<Statement>& statements)
{
    if (outcome.fault >= statements.size()) return reportStatus(outcome.status, "");
    reportStatementFault(outcome.status, statements[outcome.fault], outcome.offset, outcome.name);
}

namespace {

// The index in `text` of the first name in it that the pack does not know (a check of the name
// alone gives QV_UNKNOWN_NAME), and that name; npos when none.
std::size_t findUnknownName(std::string_view text, const char* pack, std::string& name)
{
    std::vector<std::size_t> offsets;
    std::vector<std::string> names = namesIn(text, &offsets);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string probe = std::string(kBarePrefix) + "0=" + names[i];
        if (qvCheckExpression(0, pack, probe.c_str()) != QV_UNKNOWN_NAME) continue;
        name = names[i];
        return offsets[i];
    }
    return std::string::npos;
}

// Where the unknown name of a statement lies in its text: in its own name when an expression
// would read that as several names ("x1y" as x1 times y), else in its expression.
std::size_t findUnknownName(const Statement& statement, const char* pack, std::string& name)
{
    if (!statement.bare && namesIn(statement.name).size() > 1) {
        std::size_t index =
            findUnknownName(statement.text.substr(0, statement.text.find('=')), pack, name);
        if (index != std::string::npos) return index;
    }
    std::size_t index = findUnknownName(expressionOf(statement), pack, name);
    return index == std::string::npos ? index : expressionStart(statement) + index;
}

// The line of `source` numbered `line` (1-based), without its line end.
std::string_view sourceLine(std::string_view source, std::size_t line)
{
    for (std::size_t i = 1; i < line; ++i) {
        std::size_t end = source.find('\n');
        if (end == std::string_view::npos) return {};
        source.remove_prefix(end + 1);
    }
    source = source.substr(0, source.find('\n'));
    if (!source.empty() && source.back() == '\r') source.remove_suffix(1);
    return source;
}

}  // namespace

void reportCheckFault(std::int32_t status, const Statement& statement, std::string_view source,
                      std::string_view sourceName, const char* pack)
{
    char failed[QV_SLOT_SIZE] = "";
    char faultName[QV_SLOT_SIZE] = "";
    std::int32_t offset = -1;
    std::size_t index = std::string::npos;
    std::string name;
    if (qvGetFailure(failed, &offset, faultName) == status && offset >= 0) {
        index = displayIndex(statement, offset);
        name = faultName;
    }
    // A check places a fault in the statement's name (x1y read as x1 times y) at the start of its
    // text; the caret belongs under the name the lexer could not resolve.
    const bool nameAtCaret = index != std::string::npos &&
                             std::string_view(statement.text).substr(index).starts_with(name);
    if (!nameAtCaret && status == QV_UNKNOWN_NAME) {
        std::string unknown;
        const std::size_t found = findUnknownName(statement, pack, unknown);
        if (found != std::string::npos || index == std::string::npos) {
            index = found;
            name = std::move(unknown);
        }
    }
    std::string where = std::string(sourceName) + ":" + std::to_string(statement.line);
    if (index != std::string::npos) {
        where += ':';
        where += std::to_string(statement.column + index + 1);
    }
    where += statement.bare ? ": in the expression" : ": in statement " + statement.name;
    if (!name.empty()) where += ", at '" + name + "'" + argumentCountNote(status, name);
    std::string_view line = sourceLine(source, statement.line);
    reportStatus(status, "");
    std::fprintf(stderr, "%s:\n%.*s\n", where.c_str(), static_cast<int>(line.size()), line.data());
    if (index == std::string::npos) return;
    // Tabs before the caret stay tabs, so that it lines up under the line as printed.
    std::string pad(line.substr(0, std::min(line.size(), statement.column + index)));
    for (char& c : pad) c = c == '\t' ? '\t' : ' ';
    std::fprintf(stderr, "%s^\n", pad.c_str());
}

void reportStatementFault(std::int32_t status, const Statement& statement, std::int32_t offset,
                          std::string_view name)
{
    std::size_t index = offset >= 0 ? displayIndex(statement, offset) : 0;
    std::int32_t column = offset >= 0 ? static_cast<std::int32_t>(index + 1) : -1;
    if (recordJsonFailure(status, statement.text, column, name)) return;
    std::string where = statement.bare ? "in the expression" : "in statement " + statement.name;
    if (offset >= 0) where += ", column " + std::to_string(column);
    if (!name.empty()) where += ", at '" + std::string(name) + "'" + argumentCountNote(status, name);
    reportStatus(status, "");
    std::fprintf(stderr, "%s:\n%s\n", where.c_str(), statement.text.c_str());
    if (offset >= 0) std::fprintf(stderr, "%s^\n", std::string(index, ' ').c_str());
}

}  // namespace zuzizi::calc
