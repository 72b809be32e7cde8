// Workspace files through qvSaveWorkspace and qvLoadWorkspace, written whole or not at all.
#include "workspace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zuzizi/zuzizi.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "text.h"

namespace zuzizi::calc {
namespace {

// The lines of a workspace text (zuzizi-workspace(5)), each without its line feed.
std::vector<std::string_view> linesOf(std::string_view text)
{
    // The views point into `text`, so its characters must outlive the result.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed still counts, while a closing line feed adds no empty
        // line: "a\nb" and "a\nb\n" both give "a" and "b".
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A number as the workspace text writes it: the shortest decimal text, "inf", "-inf", or "nan"
// and "-nan" followed by the 16 hexadecimal digits of the NaN's bits.
double readValue(std::string_view text)
{
    // The sign is set aside only to recognise "-nan"; other numbers are read from the full text
    // and so keep their minus.
    std::string_view digits = text.starts_with("-") ? text.substr(1) : text;
    if (digits.starts_with("nan")) {
        std::uint64_t bits = 0;
        const char* first = digits.data() + 3;
        std::from_chars(first, digits.data() + digits.size(), bits, 16);
        // The sign is one of the 64 bits, so "-nan" needs no negation here.
        return std::bit_cast<double>(bits);
    }
    // from_chars leaves this untouched when it cannot read a number, so such a text yields 0.
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool writeAll(int descriptor, std::string_view text)
{
    // One write may take only part of the text, so each round drops what was accepted and goes on
    // with the rest. A call interrupted by a signal before writing anything is simply repeated.
    while (!text.empty()) {
        ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Takes the reason from errno as it stands at the call, and returns false in every case so that a
// caller can report and fail in one return statement.
bool systemFailure(const std::string& what, const std::string& path)
{
    std::string message = "cannot ";
    message.append(what).append(" ").append(path).append(": ").append(std::strerror(errno));
    reportProblem(message);
    return false;
}

}  // namespace

bool saveWorkspaceFile(const std::string& path)
{
    std::int32_t size = 0;
    // The first call passes no buffer and only obtains the size; the second fills a text of that
    // size.
    std::int32_t status = qvSaveWorkspace(nullptr, 0, &size);
    // At least one character is allocated, so that data() has room and pop_back below is valid
    // even for a size of 0.
    std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    if (status == QV_OK) status = qvSaveWorkspace(text.data(), size, &size);
    if (status != QV_OK) {
        reportStatus(status, "");
        return false;
    }
    // The size includes the terminating NUL. It must not reach the file, because loadWorkspaceFile
    // refuses a text with a NUL byte in it.
    text.pop_back();
    std::string temporary = path;
    temporary.append(".XXXXXX");
    // mkstemp replaces the six X's inside `temporary` itself, so the rename and unlink below use
    // the name really created.
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return systemFailure("create a temporary file for", path);
    // mkstemp makes the file private; the saved file gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 the mode becomes 0644. The chain stops at the first failure, and fsync
    // has to precede the rename so that `path` does not come to name a file whose data is not yet
    // on disk.
    bool written = ::fchmod(descriptor, 0666 & ~mask) == 0 && writeAll(descriptor, text) &&
                   ::fsync(descriptor) == 0;
    // close may overwrite errno, so the reason of an earlier failure is kept here.
    int error = errno;
    // A write error can surface only at close, so a failure there counts as a failed write, unless
    // an earlier one already holds the reason.
    if (::close(descriptor) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // When the writing succeeded, errno already holds the reason rename failed and must stay.
    if (!written) errno = error;
    // Reported before the unlink, which could change errno; the result is always false.
    const bool failed = systemFailure(written ? "rename the temporary file to" : "write", path);
    (void)::unlink(temporary.c_str());
    return failed;
}

bool loadWorkspaceFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return systemFailure("read", path);
    char buffer[4096];
    std::size_t count = 0;
    text.clear();
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    bool read = std::ferror(file) == 0;
    std::fclose(file);
    if (!read) return systemFailure("read", path);
    // The library receives a C string, which would end at the first NUL and silently drop the rest
    // of the file.
    if (text.find('\0') != std::string::npos) {
        reportStatus(QV_BAD_WORKSPACE_LINE, "");
        reportProblem(path + " holds a NUL byte");
        return false;
    }
    std::int32_t line = 0;
    char name[QV_SLOT_SIZE] = {};
    std::int32_t status = qvLoadWorkspace(text.c_str(), &line, name);
    if (status == QV_OK) return true;
    // Builds a position such as "my.ws:12, at 'x'", leaving out the line or the name when the
    // library gave none.
    std::string where = path;
    if (line > 0) where.append(":").append(std::to_string(line));
    if (name[0] != '\0') where.append(", at '").append(name).append("'");
    reportStatus(status, "");
    reportProblem(where + ": not loaded");
    return false;
}

std::vector<SavedStatement> savedStatements(std::string_view text, std::string_view pack)
{
    std::vector<SavedStatement> statements;
    std::vector<std::pair<std::string_view, double>> variables;
    bool inPack = false;
    for (std::string_view line : linesOf(text)) {
        if (line.starts_with("pack ")) {
            std::string_view rest = line.substr(5);
            std::size_t blank = rest.find(' ');
            // For "pack 0 main" the name is "main", everything after the second blank. Each pack
            // line decides anew, so the next pack with another name ends the collecting.
            inPack = blank != std::string_view::npos && rest.substr(blank + 1) == pack;
        } else if (inPack && line.starts_with("statement ")) {
            std::string_view rest = line.substr(10);
            std::size_t first = rest.find(' ');
            // When `first` is npos, adding 1 wraps to 0 and the search is harmless; the test below
            // then skips the line.
            std::size_t second = rest.find(' ', first + 1);
            if (first == std::string_view::npos || second == std::string_view::npos) continue;
            // "statement a 4.5 2+b" gives the name "a", the value 4.5 and the text "2+b".
            statements.push_back({std::string(rest.substr(0, first)),
                                  std::string(rest.substr(second + 1)),
                                  readValue(rest.substr(first + 1, second - first - 1))});
        } else if (inPack && line.starts_with("variable ")) {
            std::string_view rest = line.substr(9);
            std::size_t blank = rest.find(' ');
            if (blank != std::string_view::npos) {
                // Kept aside and matched after the loop, so variable lines may come before or
                // after their statements.
                variables.emplace_back(rest.substr(0, blank), readValue(rest.substr(blank + 1)));
            }
        }
    }
    // A statement's variable holds what the next evaluation starts from; a text replaced since
    // the last evaluation has reset the statement's own value.
    for (SavedStatement& statement : statements) {
        for (const auto& [name, value] : variables) {
            if (name == statement.name) statement.value = value;
        }
    }
    return statements;
}

bool savedRadians(std::string_view text)
{
    for (std::string_view line : linesOf(text)) {
        // The first angle line decides: "angle 0" gives true and "angle 1" false. A text without
        // one counts as degrees.
        if (line.starts_with("angle ")) return line != "angle 1";
    }
    return false;
}

std::vector<Definition> savedDefinitions(std::string_view text)
{
    std::vector<Definition> definitions;
    for (std::string_view line : linesOf(text)) {
        bool constant = line.starts_with("constant ");
        if (!constant && !line.starts_with("function ")) continue;
        std::string_view declaration = line.substr(9);  // "constant " and "function " alike
        // Only the first equals sign splits, so any later one stays in the body.
        std::size_t equals = declaration.find('=');
        if (equals == std::string_view::npos) continue;
        Definition definition;
        definition.constant = constant;
        definition.head = std::string(declaration.substr(0, equals));
        // "function f(x)=x^2" gives the head "f(x)", the name "f" and the body "x^2". A head
        // without a parenthesis is the name as a whole, since find then returns npos.
        definition.name = definition.head.substr(0, definition.head.find('('));
        definition.body = std::string(declaration.substr(equals + 1));
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

}  // namespace zuzizi::calc
