// Reads the lines of the interactive session, with line editing and history where libedit is
// available.
#include "line_reader.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(ZUZIZI_HAVE_LIBEDIT)
#include <editline/readline.h>
#endif

namespace zuzizi::calc {
namespace {

std::atomic<bool> lineInterrupted{false};

extern "C" void onLineInterrupt(int)
{
    lineInterrupted.store(true);
}

// While it lives, Ctrl-C ends the read in progress (no SA_RESTART) instead of the program.
class LineInterruptScope {
public:
    LineInterruptScope()
    {
        lineInterrupted.store(false);
        struct sigaction action {};
        action.sa_handler = onLineInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~LineInterruptScope() { sigaction(SIGINT, &previous_, nullptr); }
    LineInterruptScope(const LineInterruptScope&) = delete;
    LineInterruptScope& operator=(const LineInterruptScope&) = delete;

private:
    struct sigaction previous_ {};
};

}  // namespace

#if defined(ZUZIZI_HAVE_LIBEDIT)

LineReader::LineReader()
{
    using_history();
}

LineReader::~LineReader()
{
    clear_history();
}

void LineReader::remember(const std::string& line)
{
    add_history(line.c_str());
}

namespace {

bool readOnce(const char* prompt, std::string& line)
{
    errno = 0;
    char* text = readline(prompt);
    if (text == nullptr) {
        // A read that Ctrl-C interrupted: a runtime that defers signal handlers (a sanitizer's)
        // may not have run ours yet.
        if (errno == EINTR) lineInterrupted.store(true);
        return false;
    }
    line = text;
    std::free(text);
    return true;
}

}  // namespace

#else

LineReader::LineReader() = default;
LineReader::~LineReader() = default;

void LineReader::remember(const std::string&) {}

namespace {

bool readOnce(const char* prompt, std::string& line)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (std::getline(std::cin, line)) return true;
    if (lineInterrupted.load()) std::cin.clear();
    return false;
}

}  // namespace

#endif

bool LineReader::read(const char* prompt, std::string& line)
{
    std::fflush(stdout);
    for (;;) {
        LineInterruptScope interrupts;
        if (readOnce(prompt, line)) return true;
        if (!lineInterrupted.load()) return false;
        // Ctrl-C abandons the line being typed; the session goes on with a new prompt.
        std::fputs("\n", stdout);
    }
}

}  // namespace zuzizi::calc
