// `zuzizi plot`: samples a one-parameter user function and writes its curve as SVG.
#include "plot.h"

#include <zuzizi/zuzizi.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>
#include <vector>

#include "evaluation.h"
#include "statements.h"
#include "svg_plot.h"
#include "text.h"

namespace zuzizi::calc {
namespace {

// Statement names of the sampling pack.
constexpr const char* kFrom = "plotfrom";
constexpr const char* kTo = "plotto";
constexpr const char* kSample = "plotsample";
// The function a bare expression in x becomes.
constexpr const char* kBareFunction = "plotted";

// Samples evaluated in one pack: a batch starts small after a failing sample (so that a run of
// failures costs little each) and doubles up to this size.
constexpr std::int32_t kMaxBatch = 2048;

// The head "f(x)" the library lists for its most recent user function.
std::string lastFunctionHead()
{
    int count = qvGetNumFunctions();
    if (count <= 0) return {};
    std::vector<char> heads(static_cast<std::size_t>(count) * QV_SLOT_SIZE, '\0');
    if (qvGetUserFunctions(heads.data(), nullptr) != QV_OK) return {};
    return std::string(&heads[static_cast<std::size_t>(count - 1) * QV_SLOT_SIZE]);
}

// The declaration of the plotted function: as given, or "plotted(x)=EXPRESSION" for a bare
// expression in x.
std::string plottedDeclaration(const std::string& operand)
{
    if (operand.find('=') != std::string::npos) return operand;
    return std::string(kBareFunction) + "(x)=" + operand;
}

// Declares the function; gives its name when it takes exactly one parameter.
bool declarePlotted(const std::string& operand, std::string& name, int& exitStatus)
{
    std::string declaration = plottedDeclaration(operand);
    std::int32_t status = qvDeclareFunction(declaration.c_str());
    if (status != QV_OK) {
        reportStatus(status, operand);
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

// Evaluates the bounds.
bool evaluateBounds(const std::string& pack, const Options& options, double& from, double& to,
                    int& exitStatus)
{
    std::vector<Statement> statements = {
        {kFrom, std::string(kFrom) + " = " + options.operands[1]},
        {kTo, std::string(kTo) + " = " + options.operands[2]},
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
    return qvDeleteAllExpressions(0, pack.c_str()) == QV_OK;
}

// The abscissa of sample i of count, weighted so that both ends are exact and no difference of
// the bounds can overflow.
double abscissa(const Curve& curve, std::int32_t i, std::int32_t count)
{
    double t = static_cast<double>(i) / (count - 1);
    return i == count - 1 ? curve.xTo : curve.xFrom * (1 - t) + curve.xTo * t;
}

// A number as the lexer reads it back exactly: the shortest round-trip text, "E" for exponent.
std::string numberText(double value)
{
    char buffer[64];
    std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, written.ptr);
    for (char& c : text) {
        if (c == 'e') c = 'E';
    }
    return text;
}

// What one batch of samples left: the values of the samples before the first failing one, and
// that one's status (QV_OK when every sample succeeded).
struct BatchResult {
    std::vector<double> values;
    std::int32_t status = QV_OK;
};

// Evaluates samples first..first+size-1 of the function in one pack, as "plotsampleJ=f(x)".
BatchResult evaluateBatch(const std::string& pack, const std::string& function, const Curve& curve,
                          std::int32_t first, std::int32_t size, std::int32_t count)
{
    BatchResult result;
    std::string text;
    for (std::int32_t j = 0; j < size; ++j) {
        if (j > 0) text.push_back(';');
        text += kSample + std::to_string(j) + "=" + function + "(" +
                numberText(abscissa(curve, first + j, count)) + ")";
    }
    const char* packName = pack.c_str();
    result.status = qvDeleteAllExpressions(0, packName);
    if (result.status == QV_OK) result.status = qvAddExpression(0, packName, text.c_str());
    std::string last = kSample + std::to_string(size - 1);
    if (result.status == QV_OK) result.status = evaluatePack(pack, last);
    std::int32_t reached = size;
    if (result.status != QV_OK && result.status != QV_STOPPED) {
        // The samples before the failing one kept their values.
        char statement[QV_SLOT_SIZE] = "";
        reached = 0;
        if (qvGetFailure(statement, nullptr, nullptr) == result.status &&
            std::string_view(statement).substr(0, std::strlen(kSample)) == kSample) {
            reached = std::atoi(statement + std::strlen(kSample));
        }
    }
    for (std::int32_t j = 0; j < reached && result.status != QV_STOPPED; ++j) {
        double y = 0.0;
        std::string name = kSample + std::to_string(j);
        if (qvGetValue(0, packName, name.c_str(), &y) != QV_OK) break;
        result.values.push_back(y);
    }
    return result;
}

// Samples the function; a failing sample ends the current run of points. The first failure is
// kept for the report when no sample succeeds.
bool sample(const std::string& pack, const std::string& function, std::int32_t count, Curve& curve,
            std::int32_t& firstFailure)
{
    curve.runs.emplace_back();
    std::int32_t batch = kMaxBatch;
    for (std::int32_t i = 0; i < count;) {
        std::int32_t size = std::min(batch, count - i);
        BatchResult result = evaluateBatch(pack, function, curve, i, size, count);
        if (result.status == QV_STOPPED) {
            firstFailure = result.status;
            return false;
        }
        for (double y : result.values) {
            curve.runs.back().push_back(Point{abscissa(curve, i, count), y});
            ++i;
        }
        if (result.status == QV_OK) {
            batch = std::min(batch * 2, kMaxBatch);
            continue;
        }
        if (firstFailure == QV_OK) firstFailure = result.status;
        if (!curve.runs.back().empty()) curve.runs.emplace_back();
        ++i;  // the failing sample
        batch = 1;
    }
    if (curve.runs.back().empty()) curve.runs.pop_back();
    return !curve.runs.empty();
}

// Ends a run between two points where the curve jumps: across a pole (the sign flips by more
// than half the height of the view) or at a step (a difference far above both neighbouring
// ones). Points outside the limits of the view end their run too.
std::vector<std::vector<Point>> breakRuns(const std::vector<Point>& run, double low, double high)
{
    std::vector<std::vector<Point>> pieces(1);
    double span = high - low;
    auto difference = [&](std::size_t k) {
        return k > 0 && k < run.size() ? std::abs(run[k].y - run[k - 1].y) : 0.0;
    };
    for (std::size_t k = 0; k < run.size(); ++k) {
        const Point& point = run[k];
        bool outside = point.y < low || point.y > high;
        bool jump = false;
        if (k > 0 && !pieces.back().empty()) {
            double d = difference(k);
            bool pole = (point.y < 0) != (run[k - 1].y < 0) && d > span / 2;
            bool step = d > span / 20 && d > 8 * std::max(difference(k - 1), difference(k + 1));
            jump = pole || step;
        }
        if ((outside || jump) && !pieces.back().empty()) pieces.emplace_back();
        if (!outside) pieces.back().push_back(point);
    }
    std::erase_if(pieces, [](const std::vector<Point>& piece) { return piece.empty(); });
    return pieces;
}

// Applies breakRuns to every run, within --ylim or the range of all values.
void breakCurve(Curve& curve, const Options& options)
{
    double low = INFINITY;
    double high = -INFINITY;
    for (const auto& run : curve.runs) {
        for (const Point& point : run) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
    }
    if (options.ylim) std::tie(low, high) = *options.ylim;
    curve.yLimits = options.ylim;
    std::vector<std::vector<Point>> runs;
    for (const auto& run : curve.runs) {
        for (auto& piece : breakRuns(run, low, high)) runs.push_back(std::move(piece));
    }
    curve.runs = std::move(runs);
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
        !evaluateBounds(pack, options, curve.xFrom, curve.xTo, exitStatus)) {
        return exitStatus;
    }
    curve.title = options.operands[0];
    std::int32_t firstFailure = QV_OK;
    if (!sample(pack, name, options.samples.value_or(kDefaultSamples), curve, firstFailure)) {
        reportStatus(firstFailure, firstFailure == QV_STOPPED ? "" : options.operands[0]);
        return kExitFailure;
    }
    breakCurve(curve, options);
    return writeOutput(options, renderSvg(curve)) ? kExitSuccess : kExitFailure;
}

}  // namespace zuzizi::calc
