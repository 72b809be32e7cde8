// The calculator's command line: what to do and with which settings.
#include "options.h"

#include <cstring>
#include <string_view>

#include "text.h"

namespace zuzizi::calc {
namespace {

// Turns argv into an Options record in one pass from left to right. Each argument is looked up in
// a table of options; a match is applied to the record by its id, and anything else becomes the
// command word, the statement text or an operand. When the arguments are used up, a last check
// refuses settings that do not fit the chosen command. A failure is returned as false with a
// message in error; nothing is printed or evaluated here.
const char kHelp[] =
    "Usage: zuzizi [OPTION]... 'STATEMENTS'\n"
    "       zuzizi [OPTION]... [-i FILE]\n"
    "       zuzizi [OPTION]... list [functions|constants]\n"
    "       zuzizi base NUMERAL FROM TO [WIDTH]\n"
    "       zuzizi gray NUMERAL BASE [--inverse]\n"
    "       zuzizi [OPTION]... plot 'f(x)=BODY'|'EXPRESSION IN x' FROM TO [-o FILE] [-n SAMPLES]\n"
    "                          [--ylim LO,HI]\n"
    "       zuzizi [OPTION]... --check FILE\n"
    "\n"
    "Evaluates statements 'name = expression; name = expression' and prints every value as\n"
    "'name = value'; a bare expression such as '1+1' prints its value alone. A line end also ends\n"
    "a statement, so a file may hold one a line, and '#' starts a comment to the line end. With\n"
    "no statements and a terminal on standard input, starts an interactive session (:help there).\n"
    "plot samples f from FROM to TO (both expressions), leaves out the points where it fails and\n"
    "breaks the line at poles and jumps. --check reports the syntax problems of every statement\n"
    "of FILE without evaluating anything.\n"
    "\n"
    "Options:\n"
    "  -f, --function 'f(x,y)=BODY'  declare a user function (repeatable)\n"
    "  -c, --constant 'c=BODY'       declare a user constant (repeatable)\n"
    "  -r, --radians                 circular functions in radians (degrees by default)\n"
    "      --derivative METHOD,STEP[,COUNT]\n"
    "                                ridders,STEP (initial step; the default is ridders,20),\n"
    "                                central,STEP or polynomial,SPACING,COUNT\n"
    "      --integral METHOD,TOLERANCE,STAGES[,EXTRA]\n"
    "                                trapezoid,TOLERANCE,STAGES, simpson,TOLERANCE,STAGES\n"
    "                                (the default is simpson,1e-5,20) or\n"
    "                                romberg,TOLERANCE,STAGES,EXTRA\n"
    "      --threads N               threads a series may share its items over (0 to 256; the\n"
    "                                default 0 uses every processor available)\n"
    "  -t, --target NAME             evaluate only up to the statement NAME\n"
    "  -i, --input FILE              read the statements from FILE ('-': standard input)\n"
    "  -w, --workspace FILE          load the workspace FILE (saved by :save) before the\n"
    "                                statements run; they are added to its calculator pack\n"
    "  -o, --output FILE             plot: write the SVG to FILE (standard output otherwise)\n"
    "  -n, --samples N               plot: number of sample points (2 to 100000, default 201)\n"
    "      --json                    print the values, or the failure, as one JSON object\n"
    "      --ylim LO,HI              plot: the range of values shown (others are cut off)\n"
    "      --check FILE              check the statements of FILE ('-': standard input)\n"
    "      --inverse                 gray: the number whose Gray code NUMERAL is\n"
    "  -h, --help                    show this text\n"
    "  -V, --version                 show the version\n"
    "\n"
    "Results go to standard output, errors to standard error as 'error CODE: TEXT' followed by\n"
    "the statement at fault, its name, the name at fault and a caret under the place of the\n"
    "fault. Exit status: 0 success, 1 a failed evaluation, check or declaration,\n"
    "2 a usage error. Ctrl-C stops a long evaluation.\n";

struct MethodName {
    const char* name;
    std::int32_t method;
};

// The numbers are handed to the library's setters as they are. readDerivative and readIntegration
// also compare them with 2 to learn how many parts to expect, so renumbering an entry means
// changing those tests too.
constexpr MethodName kDerivativeMethods[] = {{"ridders", 0}, {"central", 1}, {"polynomial", 2}};
constexpr MethodName kIntegrationMethods[] = {{"trapezoid", 0}, {"simpson", 1}, {"romberg", 2}};

// The result has at least one part, which lets callers read parts[0] without a check: an empty
// text gives one empty part, and "a,,b" gives three with an empty one in the middle. The parts are
// views, so the text has to outlive them.
std::vector<std::string_view> splitCommas(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos;
         comma = text.find(',', start)) {
        parts.push_back(trimBlanks(text.substr(start, comma - start)));
        start = comma + 1;
    }
    parts.push_back(trimBlanks(text.substr(start)));
    return parts;
}

// N is deduced from the table, so tables of different lengths need no count argument. The word
// must match exactly, case included; method keeps its old value when nothing matches.
template <std::size_t N>
bool methodNumber(std::string_view word, const MethodName (&names)[N], std::int32_t& method)
{
    for (const MethodName& entry : names) {
        if (word == entry.name) {
            method = entry.method;
            return true;
        }
    }
    return false;
}

// A false result may leave setting partly filled, since each part is stored as soon as it parses.
bool readDerivative(std::string_view text, DerivativeSetting& setting)
{
    std::vector<std::string_view> parts = splitCommas(text);
    if (!methodNumber(parts[0], kDerivativeMethods, setting.method)) return false;
    // "ridders,20" gives method 0 and needs two parts; "polynomial,0.1,5" gives method 2 and needs
    // three. A missing or surplus part is refused.
    std::size_t expected = setting.method == 2 ? 3 : 2;
    if (parts.size() != expected || !parseNumber(parts[1], setting.parameter)) return false;
    // With two parts expected, parts[2] does not exist: the first test keeps it from being read,
    // and count keeps its initial value.
    return expected == 2 || parseNumber(parts[2], setting.count);
}

bool readIntegration(std::string_view text, IntegrationSetting& setting)
{
    std::vector<std::string_view> parts = splitCommas(text);
    if (!methodNumber(parts[0], kIntegrationMethods, setting.method)) return false;
    // "simpson,1e-5,20" needs three parts, while "romberg,1e-5,20,4" needs a fourth, which is read
    // into extra below.
    std::size_t expected = setting.method == 2 ? 4 : 3;
    if (parts.size() != expected || !parseNumber(parts[1], setting.tolerance) ||
        !parseInteger(parts[2], setting.count)) {
        return false;
    }
    return expected == 3 || parseInteger(parts[3], setting.extra);
}

// An id links a row of kOptions to its case in applyOption, so a new option needs all three, a
// line in the help text and, if only some commands read it, a test in checkCombination.
enum class OptionId {
    kFunction,
    kConstant,
    kRadians,
    kDerivative,
    kIntegral,
    kTarget,
    kInput,
    kOutput,
    kSamples,
    kThreads,
    kInverse,
    kJson,
    kYlim,
    kCheck,
    kWorkspace,
    kHelp,
    kVersion
};

// takesValue decides whether parseOptions takes the following argument as the value, so a wrong
// flag would shift the meaning of the arguments after it.
struct OptionEntry {
    char shortName;  // '\0' when there is none
    const char* longName;
    bool takesValue;
    OptionId id;
};

// Long names stand here without their dashes, because findOption strips them before comparing.
constexpr OptionEntry kOptions[] = {
    {'f', "function", true, OptionId::kFunction},
    {'c', "constant", true, OptionId::kConstant},
    {'r', "radians", false, OptionId::kRadians},
    {'\0', "derivative", true, OptionId::kDerivative},
    {'\0', "integral", true, OptionId::kIntegral},
    {'t', "target", true, OptionId::kTarget},
    {'i', "input", true, OptionId::kInput},
    {'o', "output", true, OptionId::kOutput},
    {'n', "samples", true, OptionId::kSamples},
    {'\0', "threads", true, OptionId::kThreads},
    {'\0', "inverse", false, OptionId::kInverse},
    {'\0', "json", false, OptionId::kJson},
    {'\0', "ylim", true, OptionId::kYlim},
    {'\0', "check", true, OptionId::kCheck},
    {'w', "workspace", true, OptionId::kWorkspace},
    {'h', "help", false, OptionId::kHelp},
    {'V', "version", false, OptionId::kVersion},
};

// The option an argument names, with an inline "--name=value" value, or nullptr.
const OptionEntry* findOption(std::string_view argument,
                              std::optional<std::string_view>& inlineValue)
{
    // Only exactly two characters make a short option, so short options can be neither bundled nor
    // joined to a value: "-n5" finds no entry, and "-n 5" has to be written instead.
    if (argument.size() == 2 && argument[0] == '-' && argument[1] != '-') {
        for (const OptionEntry& entry : kOptions) {
            if (entry.shortName == argument[1]) return &entry;
        }
        return nullptr;
    }
    if (argument.size() < 3 || argument.substr(0, 2) != "--") return nullptr;
    std::string_view name = argument.substr(2);
    // The split is at the first "=", so the value may hold more of them: "--function=f(x)=x^2"
    // gives the name "function" and the value "f(x)=x^2". An empty value, as in "--json=", still
    // counts as given.
    std::size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
        inlineValue = name.substr(equals + 1);
        name = name.substr(0, equals);
    }
    // Long names have to be written in full; an abbreviation finds nothing.
    for (const OptionEntry& entry : kOptions) {
        if (name == entry.longName) return &entry;
    }
    return nullptr;
}

// When an option is repeated the last value wins, except for declarations, which add up. A value
// that does not parse returns false with error set, and the record may then already hold part of
// it.
bool applyOption(OptionId id, std::string_view value, Options& options, std::string& error)
{
    switch (id) {
        case OptionId::kFunction:
        case OptionId::kConstant:
            // Functions and constants share one list to keep their order on the command line, in
            // which applySetup later defines them.
            options.declarations.push_back(
                Declaration{id == OptionId::kConstant, std::string(value)});
            return true;
        case OptionId::kRadians:
            options.radians = true;
            return true;
        case OptionId::kDerivative:
            // A fresh setting drops whatever an earlier --derivative left. Its text is kept so
            // that applySetup can name the option when the library refuses the values.
            options.derivative.emplace();
            options.derivative->text = "--derivative " + std::string(value);
            if (readDerivative(value, *options.derivative)) return true;
            error = "--derivative needs ridders,STEP, central,STEP or polynomial,SPACING,COUNT";
            return false;
        case OptionId::kIntegral:
            options.integration.emplace();
            options.integration->text = "--integral " + std::string(value);
            if (readIntegration(value, *options.integration)) return true;
            error =
                "--integral needs trapezoid|simpson,TOLERANCE,STAGES or "
                "romberg,TOLERANCE,STAGES,EXTRA";
            return false;
        case OptionId::kTarget:
            options.target = std::string(value);
            return true;
        case OptionId::kInput:
            options.input = std::string(value);
            return true;
        case OptionId::kOutput:
            options.output = std::string(value);
            return true;
        case OptionId::kSamples:
            options.samples.emplace();
            // The limit is kMaxSamples, but the message and the help text spell out 100000, so the
            // three have to change together.
            if (parseInteger(value, *options.samples) && *options.samples >= 2 &&
                *options.samples <= kMaxSamples) {
                return true;
            }
            error = "--samples needs a whole number from 2 to 100000";
            return false;
        case OptionId::kThreads:
            if (parseInteger(value, options.threads) && options.threads >= 0 &&
                options.threads <= 256) {
                return true;
            }
            error = "--threads needs a whole number from 0 to 256";
            return false;
        case OptionId::kInverse:
            options.inverse = true;
            return true;
        case OptionId::kJson:
            options.json = true;
            return true;
        case OptionId::kYlim: {
            std::vector<std::string_view> parts = splitCommas(value);
            double low = 0.0;
            double high = 0.0;
            // Equal bounds are refused as well: "2,2" fails the last test, while "-1,1" passes.
            if (parts.size() == 2 && parseNumber(parts[0], low) && parseNumber(parts[1], high) &&
                low < high) {
                options.ylim.emplace(low, high);
                return true;
            }
            error = "--ylim needs LO,HI, two numbers with LO below HI";
            return false;
        }
        case OptionId::kCheck:
            // The file shares the input field with -i, and runCheck reads it from there. The
            // command is set without being marked as chosen, so a plain argument after it still
            // goes through takeOperand as the first one; checkCombination then refuses the
            // mixture.
            options.command = Command::kCheck;
            options.input = std::string(value);
            return true;
        case OptionId::kWorkspace:
            options.workspace = std::string(value);
            return true;
        case OptionId::kHelp:
            options.command = Command::kHelp;
            return true;
        case OptionId::kVersion:
            options.command = Command::kVersion;
            return true;
    }
    return false;
}

// The command words; any other first plain argument is a statement text.
struct CommandWord {
    const char* word;
    Command command;
};
// The whole argument has to match: "list" is the command even after "--", while "list+1" is a
// statement text.
constexpr CommandWord kCommandWords[] = {{"list", Command::kList},
                                         {"base", Command::kBase},
                                         {"gray", Command::kGray},
                                         {"plot", Command::kPlot}};

// The first plain argument chooses the command; later ones are its operands.
void takeOperand(std::string_view argument, Options& options, bool& commandChosen)
{
    // Once the command is chosen, words are no longer compared: "base FF 16 2" sets the command
    // from "base" and leaves "FF", "16" and "2" as operands.
    if (commandChosen) {
        options.operands.emplace_back(argument);
        return;
    }
    commandChosen = true;
    for (const CommandWord& entry : kCommandWords) {
        if (argument == entry.word) {
            options.command = entry.command;
            return;
        }
    }
    // The command is left as it was, so after --check the record holds both a file and statements,
    // a pair that checkCombination refuses.
    options.statements = std::string(argument);
}

// Whether an argument that starts with "-" and names no option is an expression rather than a
// mistyped option: no option is "-" and a digit, a "." or a "(", and none holds an operator,
// "=", ";", "!" or a blank ("-2^2", "-x+1", "-(a)", "-3").
bool readsAsExpression(std::string_view argument)
{
    // A second dash rules out an expression, so "--5" is reported as an unknown option unless it
    // follows "--".
    if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') return false;
    char next = argument[1];
    if ((next >= '0' && next <= '9') || next == '.' || next == '(') return true;
    // The search starts at index 1 because the leading "-" would match itself: "-x" finds nothing
    // and counts as a mistyped option, while "-x+1" finds the "+".
    return argument.find_first_of("+-*/\\%^!()=; \t'$", 1) != std::string_view::npos;
}

// Options that only one command reads are refused elsewhere, so that no option is silently
// ignored.
bool checkCombination(const Options& options, std::string& error)
{
    Command command = options.command;
    if (command == Command::kHelp || command == Command::kVersion) return true;
    bool statements = command == Command::kStatements;
    // The tests form one chain and the first that fits supplies the message, so the special cases
    // of --check stand before the general ones.
    if (command == Command::kCheck &&
        (options.statements || !options.operands.empty() || options.target)) {
        error = "--check takes one FILE and nothing else";
    } else if (command == Command::kCheck && options.json) {
        error = "--json applies only to statements";
    } else if (command == Command::kCheck) {
        // This has to return before the test of input further down: --check keeps its FILE in that
        // field, and the test would refuse each check run.
        return true;
    } else if (statements && options.statements && !options.operands.empty()) {
        // Typical of missing quotes: in "zuzizi a=1 b=2" the shell passes two arguments, "a=1"
        // becomes the statements and "b=2" an operand.
        error = "give the statements as one argument (quote them)";
    } else if (statements && options.statements && options.input) {
        error = "give the statements either as an argument or with -i, not both";
    } else if (!statements && (options.input || options.target)) {
        error = "-i and -t apply only to statements";
    } else if (command != Command::kPlot && (options.output || options.samples || options.ylim)) {
        error = "-o, -n and --ylim apply only to plot";
    } else if (command != Command::kGray && options.inverse) {
        error = "--inverse applies only to gray";
    } else if (!statements && options.json) {
        error = "--json applies only to statements";
    } else {
        return true;
    }
    return false;
}

}  // namespace

// After a false result the options may hold the settings read so far and are not meant to be run.
// Texts are copied into the record, so it does not depend on argv afterwards.
bool parseOptions(int argc, char** argv, Options& options, std::string& error)
{
    bool commandChosen = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Only the first "--" is dropped; a second one is a plain argument.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string_view> inlineValue;
        // After "--" nothing is looked up, so even "-r" is plain. Before it a known option wins
        // over an operand: "base -c 16 10" reads "-c" as the constant option.
        const OptionEntry* entry = optionsEnded ? nullptr : findOption(argument, inlineValue);
        // Numerals and bounds may start with "-" ("-FF", "-2*PI"), so after a command word an
        // unknown "-" argument is an operand; before it, statements when it reads as an
        // expression ("-2^2"), otherwise a mistyped option.
        if (entry == nullptr) {
            // A lone "-" is too short to count as an option and is taken as a plain argument.
            bool looksLikeOption = argument.size() > 1 && argument[0] == '-';
            if (looksLikeOption && !optionsEnded && !readsAsExpression(argument) &&
                (!commandChosen || options.command == Command::kStatements)) {
                error = "unknown option '" + std::string(argument) +
                        "' (statements that start with '-' go after '--': zuzizi -- '" +
                        std::string(argument) + "')";
                return false;
            }
            takeOperand(argument, options, commandChosen);
            continue;
        }
        std::string_view value;
        if (entry->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like, which is what lets "--ylim
                // -1,1" and "-i -" work. Advancing i keeps it from being read again as an argument
                // of its own.
                value = argv[++i];
            } else {
                error = "option '" + std::string(argument) + "' needs a value";
                return false;
            }
        } else if (inlineValue) {
            // Only the long form can carry an inline value, so the long name is the one to show.
            error = "option '--" + std::string(entry->longName) + "' takes no value";
            return false;
        }
        if (!applyOption(entry->id, value, options, error)) return false;
        // Help and version end the parsing at once: "-h --bogus" shows the help, while "--bogus
        // -h" fails at its first argument.
        if (options.command == Command::kHelp || options.command == Command::kVersion) return true;
    }
    // Combinations are judged only when everything is read, because an option may come before the
    // command word it belongs to, as in "-n 50 plot".
    return checkCombination(options, error);
}

// The text has static storage: it stays valid for the whole run and the caller must not free it.
const char* helpText()
{
    return kHelp;
}

}  // namespace zuzizi::calc
