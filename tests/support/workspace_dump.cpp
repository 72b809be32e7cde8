// Writes the whole workspace and the calculation settings as text.
#include "support/workspace_dump.h"

#include <charconv>
#include <cstdint>
#include <variant>

#include "api/context.h"

namespace zuzizi {
namespace {

// Builds one text from a workspace by appending to a single buffer, so that two dumps can be
// compared as strings. Packs come first, each with its statements and symbols, then the symbol
// table shared by the user functions, then one line of settings. The detail level is fixed at
// construction and consulted where statements and symbols are written; the rest is the same at
// both levels. A writer serves for one dump: write fills the buffer, then take moves it out.
class DumpWriter {
public:
    explicit DumpWriter(DumpDetail detail) : detail_(detail) {}

    void write(const Workspace& workspace)
    {
        for (const Pack& pack : workspace.packs) writePack("pack", pack);
        for (const Pack& pack : workspace.functionPacks) {
            writePack("function", pack);
            writeMentions(pack);
        }
        for (const Symbol& symbol : workspace.functionPacks.symbols) writeSymbol(symbol);
        // The settings come from the library context, not from the workspace passed in, so a dump
        // can change although its workspace didn't.
        writeSettings(context().settings);
    }

    std::string take() { return std::move(out_); }

private:
    bool everything() const { return detail_ == DumpDetail::kEverything; }

    // Shortest text that reads back as the same double: -0, NaN and infinities stay apart.
    void number(double value)
    {
        // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters.
        // to_chars adds no terminating NUL, so the text is appended up to the returned pointer.
        char text[32];
        auto written = std::to_chars(text, text + sizeof text, value);
        out_.append(text, written.ptr);
    }

    void integer(std::int64_t value)
    {
        // A 64-bit integer needs at most 20 characters, sign included.
        char text[24];
        auto written = std::to_chars(text, text + sizeof text, value);
        out_.append(text, written.ptr);
    }

    void writePack(const char* label, const Pack& pack)
    {
        out_ += label;
        out_ += " kind=";
        integer(static_cast<std::int32_t>(pack.kind));
        // Different labels keep a pack named "5" apart from an unnamed one whose handle is 5.
        out_ += pack.isNamed ? " name=" : " handle=";
        if (pack.isNamed) {
            out_ += pack.name;
        } else {
            integer(pack.handle);
        }
        out_ += '\n';
        for (const Expression& statement : pack.expressions) writeStatement(pack, statement);
        for (const Symbol& symbol : pack.symbols) writeSymbol(symbol);
    }

    void writeStatement(const Pack& pack, const Expression& statement)
    {
        // Outside host packs, every statement but the result is a parameter, whose text an
        // evaluation overwrites with the argument. Without full detail, a parameter x is written
        // as "x=(argument)", while the body and all host statements keep their text.
        const bool argument = pack.kind != PackKind::kHost && statement.name != kResultName;
        out_ += "  statement ";
        out_ += statement.name;
        out_ += '=';
        out_ += everything() || !argument ? statement.text : std::string("(argument)");
        if (everything()) {
            out_ += " value=";
            number(statement.value);
        }
        out_ += '\n';
    }

    void writeSymbol(const Symbol& symbol)
    {
        // The whole line is dropped, name included, so a variable that an evaluation creates
        // doesn't count as a change either.
        if (!everything() && symbol.kind == TokenKind::VAR) return;
        out_ += "  symbol ";
        out_ += symbol.name;
        out_ += " kind=";
        integer(static_cast<std::int32_t>(symbol.kind));
        out_ += " value=";
        if (const double* value = std::get_if<double>(&symbol.value)) {
            number(*value);
        } else if (std::holds_alternative<std::monostate>(symbol.value)) {
            out_ += "none";
        } else if (const std::uint64_t* serial = std::get_if<std::uint64_t>(&symbol.value)) {
            out_ += "serial ";
            // A serial above the signed 64-bit maximum would print as negative, but different
            // serials still print differently.
            integer(static_cast<std::int64_t>(*serial));
        } else {
            out_ += "built-in #";
            // Writes the position of the held alternative in the variant, not a function address,
            // which could differ from run to run. Two built-ins of the same signature therefore
            // look alike here apart from name and kind.
            integer(static_cast<std::int64_t>(symbol.value.index()));
        }
        out_ += '\n';
    }

    // A name used as a call gets "()", so f and f() count as different mentions. A body that
    // mentions nothing still gets its line.
    void writeMentions(const Pack& pack)
    {
        out_ += "  mentions";
        for (const Mention& mention : pack.mentions) {
            out_ += ' ';
            out_ += mention.name;
            if (mention.called) out_ += "()";
        }
        out_ += '\n';
    }

    // The parameters, tolerances and counts have no labels of their own, so their order is what
    // identifies them.
    void writeSettings(const Settings& settings)
    {
        out_ += "settings angle=";
        integer(settings.angleMode);
        out_ += " derivative=";
        integer(settings.derivativeMethod);
        for (double parameter : settings.derivativeParameter) {
            out_ += ' ';
            number(parameter);
        }
        out_ += " count=";
        integer(settings.derivativeCount);
        out_ += " integration=";
        integer(settings.integrationMethod);
        for (double tolerance : settings.integrationTolerance) {
            out_ += ' ';
            number(tolerance);
        }
        for (std::int32_t count : settings.integrationCount) {
            out_ += ' ';
            integer(count);
        }
        out_ += " extra=";
        integer(settings.integrationExtra);
        out_ += '\n';
    }

    DumpDetail detail_;
    std::string out_;
};

}  // namespace

std::string dumpWorkspace(const Workspace& workspace, DumpDetail detail)
{
    DumpWriter writer(detail);
    writer.write(workspace);
    return writer.take();
}

std::string dumpLibraryWorkspace(DumpDetail detail)
{
    // Borrowed from the context, which keeps ownership. Without a workspace the result is a fixed
    // line that leaves out the settings too.
    const Workspace* workspace = context().workspace.get();
    return workspace != nullptr ? dumpWorkspace(*workspace, detail) : std::string("no workspace\n");
}

}  // namespace zuzizi
