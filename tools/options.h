// The calculator's command line: what to do and with which settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuzizi::calc {

enum class Command { kStatements, kList, kBase, kGray, kPlot, kCheck, kHelp, kVersion };

// A user function (-f) or constant (-c) declaration, kept in command-line order.
struct Declaration {
    bool constant = false;
    std::string text;
};

// Arguments of qvSetDerivativeMethod.
struct DerivativeSetting {
    std::string text;  // as given, for reports
    std::int32_t method = 0;
    double parameter = 0.0;
    double count = 0.0;
};

// Arguments of qvSetIntegrationMethod.
struct IntegrationSetting {
    std::string text;  // as given, for reports
    std::int32_t method = 0;
    double tolerance = 0.0;
    std::int32_t count = 0;
    std::int32_t extra = 0;
};

struct Options {
    Command command = Command::kStatements;
    std::vector<Declaration> declarations;
    bool radians = false;
    std::optional<DerivativeSetting> derivative;
    std::optional<IntegrationSetting> integration;
    std::optional<std::string> statements;          // the statement text given as an argument
    std::optional<std::string> input;               // -i FILE, "-" for standard input
    std::optional<std::string> workspace;           // -w FILE, loaded before anything else
    std::optional<std::string> target;              // -t NAME
    std::optional<std::string> output;              // plot -o FILE
    std::optional<std::int32_t> samples;            // plot -n
    std::int32_t threads = 0;  // of a series; 0 for every processor available
    bool inverse = false;                           // gray --inverse
    bool json = false;                              // --json
    std::optional<std::pair<double, double>> ylim;  // plot --ylim LO,HI
    std::vector<std::string> operands;              // the arguments after list, base, gray or plot
};

inline constexpr std::int32_t kDefaultSamples = 201;
inline constexpr std::int32_t kMaxSamples = 100000;

// Reads the command line into `options`. On a usage error, describes it in `error` and returns
// false.
[[nodiscard]] bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// The text --help prints.
const char* helpText();

}  // namespace zuzizi::calc
