// Statement texts as the calculator reads them, and the pack operations built on the library.
#include "statements.h"

#include <zuzizi/zuzizi.h>

#include "evaluation.h"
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

void appendStatement(std::string_view piece, std::vector<Statement>& statements)
{
    std::string_view text = trimBlanks(piece);
    if (text.empty()) return;
    std::string_view head = text.substr(0, text.find('='));
    statements.push_back(Statement{withoutBlanks(head), std::string(text)});
}

}  // namespace

std::vector<Statement> splitStatements(std::string_view source)
{
    std::vector<Statement> statements;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= source.size(); ++i) {
        if (i == source.size() || source[i] == ';' || source[i] == '\n') {
            appendStatement(source.substr(start, i - start), statements);
            start = i + 1;
        }
    }
    return statements;
}

std::string joinStatements(const std::vector<Statement>& statements)
{
    std::string text;
    for (const Statement& statement : statements) {
        if (!text.empty()) text.push_back(';');
        text += statement.text;
    }
    return text;
}

std::size_t locateTextFault(const std::vector<Statement>& statements)
{
    if (qvDeclarePack(0, kScratchPack) != QV_OK) return Outcome::kNoFault;
    std::size_t fault = Outcome::kNoFault;
    for (std::size_t i = 0; i < statements.size() && fault == Outcome::kNoFault; ++i) {
        if (qvAddExpression(0, kScratchPack, statements[i].text.c_str()) != QV_OK) fault = i;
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
    if (!belongsToStatement(outcome.status)) return outcome;
    // An evaluation through statement i fails exactly when one of statements 0..i fails, so a
    // binary search over the targets finds the first statement at fault.
    std::size_t low = 0;
    std::size_t high = last;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        std::int32_t status = evaluatePack(pack, statements[middle].name);
        if (status == QV_STOPPED) {
            outcome.status = status;
            return outcome;
        }
        if (status == QV_OK) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    outcome.fault = low;
    if (low == 0) return outcome;
    // The values before the fault, from an evaluation that ends just before it.
    std::int32_t status = evaluatePack(pack, statements[low - 1].name);
    if (status == QV_STOPPED) {
        outcome.status = status;
        outcome.fault = Outcome::kNoFault;
        return outcome;
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < low && status == QV_OK; ++i) {
        double value = 0.0;
        status = qvGetValue(0, pack.c_str(), statements[i].name.c_str(), &value);
        values.push_back(value);
    }
    if (status == QV_OK) outcome.values = std::move(values);
    return outcome;
}

void reportOutcome(const Outcome& outcome, const std::vector<Statement>& statements)
{
    std::string_view fault;
    if (outcome.fault < statements.size()) fault = statements[outcome.fault].text;
    reportStatus(outcome.status, fault);
}

}  // namespace zuzizi::calc
