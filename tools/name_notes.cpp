// Notes on names: argument counts of functions and statement names read as several names.
#include "name_notes.h"

#include <cstdio>

#include "zuzizi/zuzizi.h"

namespace zuzizi::calc {

// Turns the library's answers about names into text: one function returns a parenthesised suffix
// for the caller to add to a message, the others warn on standard error. The printing function
// reads only the warning of the latest check, so it has to follow its qvCheckExpression call
// directly, before another check is made.
std::string argumentCountNote(std::int32_t status, std::string_view name)
{
    if ((status != QV_SYNTAX_ERROR_AT_COMMA && status != QV_SYNTAX_ERROR) || name.empty()) {
        return "";
    }
    std::int32_t count = -1;
    if (qvGetFunctionParameterCount(std::string(name).c_str(), &count) != QV_OK) return "";
    std::string note = " (" + std::string(name) + " takes ";
    if (count == 0) return note + "no arguments)";
    return note + std::to_string(count) + (count == 1 ? " argument)" : " arguments)");
}

void warnOfCheckedName()
{
    char name[QV_SLOT_SIZE] = "";
    if (qvGetCheckWarning(name) != QV_NAME_READ_AS_SEVERAL) return;
    std::vector<std::string> parts = namesIn(name);
    std::string reading;
    for (const std::string& part : parts) reading += (reading.empty() ? "" : " times ") + part;
    // Values already printed reach the terminal before the warning.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "warning: statement name '%s' reads as %s in expressions (letters and '_' "
                 "first, digits last): its value cannot be used by name\n",
                 name, reading.c_str());
}

void warnOfSplitNames(const char* pack, const std::vector<Statement>& statements)
{
    for (const Statement& statement : statements) {
        // Names that stay whole are skipped, which spares them a library check.
        if (statement.bare || namesIn(statement.name).size() < 2) continue;
        (void)qvCheckExpression(0, pack, libraryText(statement).c_str());
        warnOfCheckedName();
    }
}

}  // namespace zuzizi::calc
