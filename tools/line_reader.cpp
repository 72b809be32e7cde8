// Reads the lines of the interactive session, with line editing and history where libedit is
// available.
#include "line_reader.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(ZUZIZI_HAVE_LIBEDIT)
#include <editline/readline.h>
#endif

namespace zuzizi::calc {

#if defined(ZUZIZI_HAVE_LIBEDIT)

LineReader::LineReader()
{
    using_history();
}

LineReader::~LineReader()
{
    clear_history();
}

bool LineReader::read(const char* prompt, std::string& line)
{
    std::fflush(stdout);
    char* text = readline(prompt);
    if (text == nullptr) return false;
    line = text;
    std::free(text);
    return true;
}

void LineReader::remember(const std::string& line)
{
    add_history(line.c_str());
}

#else

LineReader::LineReader() = default;
LineReader::~LineReader() = default;

bool LineReader::read(const char* prompt, std::string& line)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    return static_cast<bool>(std::getline(std::cin, line));
}

void LineReader::remember(const std::string&) {}

#endif

}  // namespace zuzizi::calc
