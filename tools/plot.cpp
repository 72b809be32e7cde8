// `zuzizi plot`: samples a one-parameter user function and writes its curve as SVG.
#include "plot.h"

#include <zuzizi/zuzizi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "evaluation.h"
#include "statements.h"
#include "svg_plot.h"
#include "text.h"

namespace zuzizi::calc {
namespace {

// Statement names of the sampling pack; a function named like one of them cannot be plotted.
constexpr const char* kArgument = "plotx";
constexpr const char* kValue = "ploty";
constexpr const char* kFrom = "plotfrom";
constexpr const char* kTo = "plotto";

// The head "f(x)" the library lists for its most recent user function.
std::string lastFunctionHead()
{
    int count = qvGetNumFunctions();
    if (count <= 0) return {};
    std::vector<char> heads(static_cast<std::size_t>(count) * QV_SLOT_SIZE, '\0');
    if (qvGetUserFunctions(heads.data(), nullptr) != QV_OK) return {};
    return std::string(&heads[static_cast<std::size_t>(count - 1) * QV_SLOT_SIZE]);
}

// Declares the function; gives its name when it takes exactly one parameter.
bool declarePlotted(const std::string& declaration, std::string& name, int& exitStatus)
{
    std::int32_t status = qvDeclareFunction(declaration.c_str());
    if (status != QV_OK) {
        reportStatus(status, declaration);
        exitStatus = kExitFailure;
        return false;
    }
    std::string head = lastFunctionHead();
    std::size_t open = head.find('(');
    bool oneParameter = open != std::string::npos && head.size() > open + 2 && head.back() == ')' &&
                        head.find(',') == std::string::npos;
    if (!oneParameter) {
        reportUsage("plot needs a function of one parameter, such as 'f(x)=x^2'");
        exitStatus = kExitUsage;
        return false;
    }
    name = head.substr(0, open);
    return true;
}

// Adds the sampling statements and evaluates the bounds.
bool prepareSamples(const std::string& pack, const std::string& name, const Options& options,
                    double& from, double& to, int& exitStatus)
{
    std::vector<Statement> statements = {
        {kFrom, std::string(kFrom) + " = " + options.operands[1]},
        {kTo, std::string(kTo) + " = " + options.operands[2]},
        {kArgument, std::string(kArgument) + " = 0"},
        {kValue, std::string(kValue) + " = " + name + "(" + kArgument + ")"},
    };
    exitStatus = kExitFailure;
    std::int32_t status = qvAddExpression(0, pack.c_str(), joinStatements(statements).c_str());
    if (status != QV_OK) {
        std::size_t fault = locateTextFault(statements);
        reportStatus(status, fault < statements.size() ? statements[fault].text : "");
        return false;
    }
    Outcome bounds = evaluateStatements(pack, statements, 1);
    if (bounds.status != QV_OK) {
        reportOutcome(bounds, statements);
        return false;
    }
    from = bounds.values[0];
    to = bounds.values[1];
    if (!(from < to)) {
        reportUsage("plot needs FROM below TO");
        exitStatus = kExitUsage;
        return false;
    }
    return true;
}

// Samples the function; a failing sample ends the current run of points. The first failure is
// kept for the report when no sample succeeds.
bool sample(const std::string& pack, std::int32_t count, Curve& curve, std::int32_t& firstFailure)
{
    curve.runs.emplace_back();
    for (std::int32_t i = 0; i < count; ++i) {
        // Weighted so that both ends are exact and no difference of the bounds can overflow.
        double t = static_cast<double>(i) / (count - 1);
        double x = i == count - 1 ? curve.xTo : curve.xFrom * (1 - t) + curve.xTo * t;
        double y = 0.0;
        std::int32_t status = qvSetExpressionCte(0, pack.c_str(), kArgument, x);
        if (status == QV_OK) status = evaluatePack(pack, kValue);
        if (status == QV_OK) status = qvGetValue(0, pack.c_str(), kValue, &y);
        if (status == QV_STOPPED) {
            firstFailure = status;
            return false;
        }
        if (status == QV_OK) {
            curve.runs.back().push_back(Point{x, y});
        } else {
            if (firstFailure == QV_OK) firstFailure = status;
            if (!curve.runs.back().empty()) curve.runs.emplace_back();
        }
    }
    if (curve.runs.back().empty()) curve.runs.pop_back();
    return !curve.runs.empty();
}

bool writeOutput(const Options& options, const std::string& svg)
{
    if (!options.output) return std::fwrite(svg.data(), 1, svg.size(), stdout) == svg.size();
    std::FILE* file = std::fopen(options.output->c_str(), "wb");
    bool written = file != nullptr && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    int error = errno;
    if (file != nullptr && std::fclose(file) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::fprintf(stderr, "zuzizi: cannot write %s: %s\n", options.output->c_str(),
                     std::strerror(error != 0 ? error : EIO));
    }
    return written;
}

}  // namespace

int runPlot(const Options& options, const std::string& pack)
{
    if (options.operands.size() != 3) {
        reportUsage("plot needs 'f(x)=BODY' FROM TO");
        return kExitUsage;
    }
    int exitStatus = kExitSuccess;
    std::string name;
    Curve curve;
    if (!declarePlotted(options.operands[0], name, exitStatus) ||
        !prepareSamples(pack, name, options, curve.xFrom, curve.xTo, exitStatus)) {
        return exitStatus;
    }
    curve.title = options.operands[0];
    std::int32_t firstFailure = QV_OK;
    if (!sample(pack, options.samples.value_or(kDefaultSamples), curve, firstFailure)) {
        reportStatus(firstFailure, firstFailure == QV_STOPPED ? "" : options.operands[0]);
        return kExitFailure;
    }
    return writeOutput(options, renderSvg(curve)) ? kExitSuccess : kExitFailure;
}

}  // namespace zuzizi::calc
