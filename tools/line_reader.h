// Reads the lines of the interactive session, with line editing and history where libedit is
// available.
#pragma once

#include <string>

namespace zuzizi::calc {

class LineReader {
public:
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Shows `prompt` and reads one line without its line end; false at the end of the input.
    // Ctrl-C abandons the line being typed and prompts again.
    [[nodiscard]] bool read(const char* prompt, std::string& line);

    // Adds a line to the history that the arrow keys walk through.
    void remember(const std::string& line);
};

}  // namespace zuzizi::calc
