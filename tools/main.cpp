// zuzizi: the command-line calculator, a host of the library's exports. Evaluates statements,
// runs an interactive session, lists the catalogue, converts numerals and plots functions.
#include <unistd.h>
#include <zuzizi/zuzizi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue.h"
#include "definitions.h"
#include "json_output.h"
#include "name_notes.h"
#include "options.h"
#include "plot.h"
#include "session.h"
#include "statements.h"
#include "text.h"
#include "workspace_file.h"

namespace zuzizi::calc {
namespace {

// The one pack of the calculator, declared before any user function can take its name.
constexpr const char* kPack = "calculator";

// Output buffers of the conversions, above the 65 and 33 bytes the library writes at most.
constexpr std::size_t kConversionBuffer = 80;
constexpr std::int32_t kDefaultWidth = 64;

// The text of the workspace file -w loaded, for the session.
std::string loadedWorkspace;

// Loads the workspace file, then applies the series threads, the angle, derivative and
// integration settings and the declarations, in that order. A loaded workspace may hold the
// calculator's pack already.
bool applySetup(const Options& options, Definitions& definitions)
{
    if (options.workspace) {
        if (!loadWorkspaceFile(*options.workspace, loadedWorkspace)) return false;
        definitions.adopt(savedDefinitions(loadedWorkspace));
    }
    const bool loadedPack = options.workspace &&
                            qvGetValue(0, kPack, nullptr, nullptr) != QV_PACK_NOT_FOUND;
    std::int32_t status = loadedPack ? QV_OK : qvDeclarePack(0, kPack);
    if (status != QV_OK) {
        reportStatus(status, kPack);
        return false;
    }
    if ((status = qvSetSeriesThreads(options.threads)) != QV_OK) {
        reportStatus(status, "--threads");
        return false;
    }
    if (options.radians && (status = qvSetAngleMode(0)) != QV_OK) {
        reportStatus(status, "--radians");
        return false;
    }
    if (const auto& d = options.derivative) {
        status = qvSetDerivativeMethod(d->method, d->parameter, d->count);
        if (status != QV_OK) {
            reportStatus(status, d->text);
            return false;
        }
    }
    if (const auto& i = options.integration) {
        status = qvSetIntegrationMethod(i->method, i->tolerance, i->count, i->extra);
        if (status != QV_OK) {
            reportStatus(status, i->text);
            return false;
        }
    }
    for (const Declaration& declaration : options.declarations) {
        DefinitionChange change;
        status = definitions.define(declaration.constant, declaration.text, change);
        if (status != QV_OK) {
            reportStatus(status, declaration.text);
            return false;
        }
    }
    return true;
}

// Reads a whole file, or standard input for "-"; a read error (a directory, say) is reported.
bool readSource(const std::string& path, std::string& text)
{
    bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    int error = errno;
    bool read = file != nullptr;
    if (read) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
        error = errno;
        read = std::ferror(file) == 0;
        if (!standardInput) std::fclose(file);
    }
    if (!read) {
        std::string name = standardInput ? "standard input" : path;
        reportUsage("cannot read " + name + ": " + std::strerror(error != 0 ? error : EIO));
    }
    return read;
}

// Evaluates a statement text in the calculator's pack and prints the values through the target.
int runText(const std::string& text, const Options& options)
{
    if (text.find('\0') != std::string::npos) {
        reportUsage("the statements hold a NUL byte");
        return kExitUsage;
    }
    std::vector<Statement> statements = splitStatements(text);
    if (statements.empty()) return kExitSuccess;
    warnOfSplitNames(kPack, statements);
    std::int32_t status = qvAddExpression(0, kPack, joinStatements(statements).c_str());
    if (status != QV_OK) {
        std::size_t fault = locateTextFault(statements);
        if (fault < statements.size()) {
            reportStatementFault(status, statements[fault], -1, "");
        } else {
            reportStatus(status, "");
        }
        return kExitFailure;
    }
    // Adding statements resets the pack's values: those of a loaded workspace are put back, so
    // that its statements go on from where the saved workspace left them.
    for (const SavedStatement& saved : savedStatements(loadedWorkspace, kPack)) {
        (void)qvSetInitValue(0, kPack, saved.name.c_str(), saved.value);
    }
    std::size_t last = statements.size() - 1;
    if (options.target) {
        std::size_t i = 0;
        while (i < statements.size() && statements[i].name != *options.target) ++i;
        if (i == statements.size()) {
            reportStatus(QV_STATEMENT_NOT_FOUND, *options.target);
            return kExitFailure;
        }
        last = i;
    }
    Outcome outcome = evaluateStatements(kPack, statements, last);
    for (std::size_t i = 0; i < outcome.values.size(); ++i) {
        printStatement(statements[i], outcome.values[i]);
    }
    if (outcome.status == QV_OK) return kExitSuccess;
    reportOutcome(outcome, statements);
    return kExitFailure;
}

// Checks every statement of the file without evaluating any: each one is checked after those
// before it, which are then added so that their names are known (one at fault as "name=0").
// Returns 1 when one is at fault.
int runCheck(const Options& options)
{
    std::string text;
    if (!readSource(*options.input, text)) return kExitUsage;
    if (text.find('\0') != std::string::npos) {
        reportUsage("the statements hold a NUL byte");
        return kExitUsage;
    }
    int exitStatus = kExitSuccess;
    for (const Statement& statement : splitStatements(text)) {
        std::string library = libraryText(statement);
        std::int32_t status = qvCheckExpression(0, kPack, library.c_str());
        warnOfCheckedName();
        if (status == QV_OK) status = qvAddExpression(0, kPack, library.c_str());
        if (status == QV_OK) continue;
        std::string sourceName = *options.input == "-" ? "standard input" : *options.input;
        reportCheckFault(status, statement, text, sourceName, kPack);
        exitStatus = kExitFailure;
        // A statement at fault still defines its name for the statements after it.
        (void)qvAddExpression(0, kPack, (statement.name + "=0").c_str());
    }
    if (exitStatus == kExitSuccess) std::printf("no problems found\n");
    return exitStatus;
}

int runStatements(const Options& options, Definitions& definitions)
{
    std::string text;
    if (options.statements) {
        text = *options.statements;
    } else if (options.input) {
        if (!readSource(*options.input, text)) return kExitUsage;
    } else if (isatty(STDIN_FILENO) == 1) {
        if (options.target || options.json) {
            reportUsage(std::string(options.target ? "-t" : "--json") +
                        " needs statements, as an argument or with -i");
            return kExitUsage;
        }
        return runSession(kPack, definitions,
                          options.radians || (options.workspace && savedRadians(loadedWorkspace)),
                          loadedWorkspace);
    } else if (!readSource("-", text)) {
        return kExitUsage;
    }
    return runText(text, options);
}

int runList(const Options& options)
{
    ListSelection selection = ListSelection::kAll;
    if (options.operands.size() == 1 && options.operands[0] == "functions") {
        selection = ListSelection::kFunctions;
    } else if (options.operands.size() == 1 && options.operands[0] == "constants") {
        selection = ListSelection::kConstants;
    } else if (!options.operands.empty()) {
        reportUsage("list takes 'functions' or 'constants'");
        return kExitUsage;
    }
    printCatalogue(selection);
    return kExitSuccess;
}

int runBase(const Options& options)
{
    const std::vector<std::string>& operands = options.operands;
    std::int32_t from = 0;
    std::int32_t to = 0;
    std::int32_t width = kDefaultWidth;
    if (operands.size() < 3 || operands.size() > 4 || !parseInteger(operands[1], from) ||
        !parseInteger(operands[2], to) ||
        (operands.size() == 4 && !parseInteger(operands[3], width))) {
        reportUsage("base needs NUMERAL FROM TO [WIDTH], the bases and width whole numbers");
        return kExitUsage;
    }
    char output[kConversionBuffer] = {};
    std::int32_t status = qvBaseNumConvers(operands[0].c_str(), from, output, to, width);
    if (status != QV_OK) {
        reportStatus(status, operands[0]);
        return kExitFailure;
    }
    std::printf("%s\n", output);
    return kExitSuccess;
}

int runGray(const Options& options)
{
    std::int32_t base = 0;
    if (options.operands.size() != 2 || !parseInteger(options.operands[1], base)) {
        reportUsage("gray needs NUMERAL BASE, the base a whole number");
        return kExitUsage;
    }
    char output[kConversionBuffer] = {};
    std::int32_t status =
        qvGrayConversion(options.operands[0].c_str(), output, base, options.inverse ? -1 : 0);
    if (status != QV_OK) {
        reportStatus(status, options.operands[0]);
        return kExitFailure;
    }
    std::printf("%s\n", output);
    return kExitSuccess;
}

// The release the calculator was built with; the library's own when a different one is loaded.
void printVersion()
{
    const char* loaded = nullptr;
    (void)qvGetVersion(nullptr, &loaded);
    if (std::strcmp(loaded, ZUZIZI_VERSION_STRING) == 0) {
        std::printf("zuzizi %s\n", ZUZIZI_VERSION_STRING);
    } else {
        std::printf("zuzizi %s (library %s)\n", ZUZIZI_VERSION_STRING, loaded);
    }
}

int run(const Options& options)
{
    switch (options.command) {
        case Command::kHelp:
            std::fputs(helpText(), stdout);
            return kExitSuccess;
        case Command::kVersion:
            printVersion();
            return kExitSuccess;
        case Command::kBase:
            return runBase(options);
        case Command::kGray:
            return runGray(options);
        default:
            break;
    }
    Definitions definitions;
    if (!applySetup(options, definitions)) return kExitFailure;
    switch (options.command) {
        case Command::kList:
            return runList(options);
        case Command::kPlot:
            return runPlot(options, kPack);
        case Command::kCheck:
            return runCheck(options);
        default:
            return runStatements(options, definitions);
    }
}

}  // namespace
}  // namespace zuzizi::calc

int main(int argc, char** argv)
{
    using namespace zuzizi::calc;
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        reportUsage(error);
        return kExitUsage;
    }
    if (options.json) startJsonReport();
    int status = run(options);
    // A usage error is no result: it stays a message on standard error.
    if (status != kExitUsage) finishJsonReport();
    std::fflush(stdout);
    // A stopped evaluation that ignored the stop still runs on the worker: leave without
    // unloading the library under it.
    if (qvGetNumPacks() < 0) std::_Exit(status);
    return status;
}
