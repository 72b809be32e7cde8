// zuzizi-calc: evaluates a statement text with the library and prints every statement's value.
//
//   zuzizi-calc [-r] [-f 'f(x)=body']... [-c 'name=body']... 'a = 2; b = a^2 + sin(30)'
//
// -r selects radians (degrees are the default), -f declares a user function, -c a user constant.
#include <zuzizi/zuzizi.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs one command line through the library and waits for its asynchronous evaluation. Options
// take effect as they are read, then the statement text goes into a single pack and an evaluation
// is started for the last statement's name. main sleeps until onEvaluated has stored the status
// and set the flag, both under the mutex. The values that can be read are printed before a failed
// status is reported, so partial results still appear.
std::mutex doneMutex;
std::condition_variable doneSignal;
bool finished = false;
int32_t finalStatus = 0;

void onEvaluated(int32_t status)
{
    std::lock_guard<std::mutex> lock(doneMutex);
    finished = true;
    finalStatus = status;
    doneSignal.notify_one();
}

// The statement names of a text "name=expr;name=expr", blanks removed.
std::vector<std::string> statementNames(const std::string& text)
{
    std::vector<std::string> names;
    std::string name;
    bool inName = true;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if (c == ';') {
            if (!name.empty()) names.push_back(name);
            name.clear();
            inName = true;
        } else if (c == '=') {
            // From here to the next semicolon the characters belong to the expression and are
            // dropped: "a = 2; b = a^2" gives "a" and "b".
            inName = false;
        } else if (inName) {
            name.push_back(c);
        }
    }
    // The last statement needs no closing semicolon.
    if (!name.empty()) names.push_back(name);
    return names;
}

int fail(const char* what, int32_t status)
{
    std::fprintf(stderr, "zuzizi-calc: %s failed with status %d\n", what, static_cast<int>(status));
    return 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: zuzizi-calc [-r] [-f 'f(x)=body']... [-c 'name=body']... 'statements'\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string statements;
    for (int i = 1; i < argc; ++i) {
        int32_t status = 0;
        if (std::strcmp(argv[i], "-r") == 0) {
            status = qvSetAngleMode(0);
        } else if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
            status = qvDeclareFunction(argv[++i]);
        } else if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
            status = qvDeclareConstant(argv[++i]);
        } else if (argv[i][0] == '-' || !statements.empty()) {
            return usage();
        } else {
            statements = argv[i];
        }
        // After -f or -c, `i` has moved on to the declaration, so the message names that and not
        // the option.
        if (status != 0) return fail(argv[i], status);
    }
    std::vector<std::string> names = statementNames(statements);
    // Covers a missing statement text too; past this point names.back() is valid.
    if (names.empty()) return usage();

    const char* pack = "calc";
    int32_t status = qvDeclarePack(0, pack);
    if (status == 0) status = qvAddExpression(0, pack, statements.c_str());
    if (status != 0) return fail("adding the statements", status);

    status = qvEvaluateExpression(onEvaluated, 0, pack, names.back().c_str());
    if (status != 0) return fail("starting the evaluation", status);
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        // The flag is tested before sleeping and after each wake-up, so neither a callback that
        // ran before this wait nor a spurious wake-up does harm.
        doneSignal.wait(lock, [] { return finished; });
    }
    for (const std::string& name : names) {
        double value = 0.0;
        // A statement whose value cannot be had is left out without a message.
        if (qvGetValue(0, pack, name.c_str(), &value) == 0) {
            std::printf("%s = %.15G\n", name.c_str(), value);
        }
    }
    // Read without the lock, which relies on the callback running only once for the evaluation.
    return finalStatus == 0 ? 0 : fail("the evaluation", finalStatus);
}
