// Reads a workspace text line by line into a workspace built aside.
#include "workspace/snapshot_reader.h"

#include <array>
#include <cstddef>
#include <new>
#include <unordered_map>

#include "workspace/host_functions.h"
#include "workspace/packs.h"
#include "workspace/snapshot_format.h"
#include "workspace/snapshot_writer.h"
#include "workspace/statements.h"
#include "workspace/user_functions.h"

namespace zuzizi {
namespace {

// The smallest step, spacing or tolerance the setting exports accept.
constexpr double kSmallestSetting = 2.220446049250313e-15;

// Cuts `line` into exactly N non-empty fields separated by single spaces.
template <std::size_t N>
bool splitFields(std::string_view line, std::array<std::string_view, N>& fields) noexcept
{
    // nextField finds a leading or a doubled blank as an empty field, but not a trailing one.
    if (line.empty() || line.back() == ' ') return false;
    // Each pass takes one field, and the line must run out exactly at the last. With N = 3, "a b"
    // fails after the second field because nothing is left, and "a b c d" fails at the end because
    // d remains.
    for (std::size_t i = 0; i < N; ++i) {
        if (!nextField(line, fields[i])) return false;
        if (i + 1 < N && line.empty()) return false;
    }
    return line.empty();
}

// The name a declaration gives: what stands before its "(" or "=".
std::string_view declaredName(std::string_view declaration) noexcept
{
    // With neither character present the whole text comes back, so a malformed declaration still
    // has a name to report. For f(x)=x the result is f.
    return declaration.substr(0, declaration.find_first_of("(="));
}

// Walks the text once, front to back, filling the fresh workspace and settings as it goes. The
// methods for the single parts stop at the first failure and pass it through fail, which notes the
// line and name in the fault. Nothing already built is undone, so the results count only when read
// returns true. It holds views and references, so the text and the constructor's arguments must
// outlive it.
class SnapshotReader {
public:
    SnapshotReader(std::string_view text, const FunctionPacks& current, Workspace& fresh,
                   Settings& loaded, SnapshotFault& fault) noexcept
        : rest_(text), current_(current), fresh_(fresh), loaded_(loaded), fault_(fault)
    {
    }

    // Keeps one line of lookahead: each loop tests the line in hand, and whoever consumes it
    // fetches the next. Functions must come before packs, since hidden symbols of a pack refer to
    // functions already declared.
    bool read(ErrorCode& status)
    {
        std::string_view line;
        if (!readHeader(status) || !readSettings(status)) return false;
        bool more = nextLine(line);
        while (more && isFunctionLine(line)) {
            Pack* declared = nullptr;
            if (!readFunction(line, declared, status)) return false;
            more = nextLine(line);
            // After a host line declared is still null, so a variable line there is not taken; it
            // ends the function part and is refused at the check for the end line.
            while (more && declared != nullptr && keyword(line) == kVariableLine) {
                if (!readFunctionVariable(*declared, line, status)) return false;
                more = nextLine(line);
            }
        }
        // readPack advances line and more itself, because it must read past its own statements and
        // symbols to know where the pack ends.
        while (more && keyword(line) == kPackLine) {
            if (!readPack(line, more, status)) return false;
        }
        // A line that is unknown or out of order ends the loops above and lands here, as do a
        // missing end line and anything that follows it.
        if (!more || line != kEndLine || !rest_.empty()) return badLine(status);
        fault_.line = 0;
        return declareOtherHostFunctions(status);
    }

    std::int32_t lineNumber() const noexcept { return lineNumber_; }

private:
    // The next line without its line feed; false at the end of the text, where a last line
    // without its line feed counts as cut short.
    bool nextLine(std::string_view& line) noexcept
    {
        // Counted even when no line is left, so a text that is cut short is reported at the number
        // the lacking line would have had.
        ++lineNumber_;
        const std::size_t feed = rest_.find('\n');
        if (feed == std::string_view::npos) {
            rest_ = {};
            return false;
        }
        line = rest_.substr(0, feed);
        rest_.remove_prefix(feed + 1);
        return true;
    }

    static std::string_view keyword(std::string_view line) noexcept
    {
        // A line without a space is its own keyword, as the end line is.
        return line.substr(0, line.find(' '));
    }

    static bool isFunctionLine(std::string_view line) noexcept
    {
        const std::string_view word = keyword(line);
        return word == kFunctionLine || word == kConstantLine || word == kHostLine;
    }

    bool fail(ErrorCode code, std::string_view name, ErrorCode& status)
    {
        // The code comes by value, so callers can pass the status they were just given as the new
        // code.
        fault_.line = lineNumber_;
        fault_.name.assign(name);
        status = code;
        return false;
    }

    bool badLine(ErrorCode& status) { return fail(ErrorCode::kBadWorkspaceLine, {}, status); }

    bool readHeader(ErrorCode& status)
    {
        std::string_view line;
        if (!nextLine(line)) return badLine(status);
        if (line == kSnapshotHeader) return true;
        // The family is the header up to and including its space. A first line "zuzizi-workspace
        // 2" is thus reported as an unknown version, and one that starts otherwise as a bad line.
        const std::string_view family = kSnapshotHeader.substr(0, kSnapshotHeader.find(' ') + 1);
        if (line.starts_with(family)) return fail(ErrorCode::kUnknownWorkspaceVersion, {}, status);
        return badLine(status);
    }

    bool readSettings(ErrorCode& status)
    {
        std::string_view line;
        std::array<std::string_view, 2> angle;
        // The tests run left to right, so the fields are looked at only after splitFields has
        // filled all of them.
        if (!nextLine(line) || !splitFields(line, angle) || angle[0] != kAngleLine ||
            !readExactInteger(angle[1], loaded_.angleMode)) {
            return badLine(status);
        }
        std::array<std::string_view, 6> derivative;
        // Field 1 is the method, fields 2 to 4 are the three parameters and field 5 is the count.
        if (!nextLine(line) || !splitFields(line, derivative) || derivative[0] != kDerivativeLine ||
            !readExactInteger(derivative[1], loaded_.derivativeMethod) ||
            !readNumbers(derivative, 2, loaded_.derivativeParameter) ||
            !readExactInteger(derivative[5], loaded_.derivativeCount)) {
            return badLine(status);
        }
        for (double parameter : loaded_.derivativeParameter) {
            // The negated comparison also refuses a NaN, which readExactNumber accepts and which a
            // plain "less than" would let through.
            if (!(parameter >= kSmallestSetting)) {
                return fail(ErrorCode::kDerivativeParameterTooSmall, {}, status);
            }
        }
        if (loaded_.derivativeCount < 1) {
            return fail(ErrorCode::kDerivativeCountBelowOne, {}, status);
        }
        return readIntegration(status);
    }

    bool readIntegration(ErrorCode& status)
    {
        std::string_view line;
        std::array<std::string_view, 9> integration;
        // Field 1 is the method, fields 2 to 4 are the tolerances, 5 to 7 the counts and 8 the
        // extra value. The array size must match this layout, as splitFields demands exactly that
        // many fields.
        if (!nextLine(line) || !splitFields(line, integration) ||
            integration[0] != kIntegrationLine ||
            !readExactInteger(integration[1], loaded_.integrationMethod) ||
            !readNumbers(integration, 2, loaded_.integrationTolerance) ||
            !readExactInteger(integration[5], loaded_.integrationCount[0]) ||
            !readExactInteger(integration[6], loaded_.integrationCount[1]) ||
            !readExactInteger(integration[7], loaded_.integrationCount[2]) ||
            !readExactInteger(integration[8], loaded_.integrationExtra)) {
            return badLine(status);
        }
        for (double tolerance : loaded_.integrationTolerance) {
            // Negated for the same reason as the derivative parameters: a NaN tolerance must fail.
            if (!(tolerance >= kSmallestSetting)) {
                return fail(ErrorCode::kIntegrationToleranceTooSmall, {}, status);
            }
        }
        if (loaded_.integrationExtra < 1) {
            return fail(ErrorCode::kIntegrationExtraBelowOne, {}, status);
        }
        return true;
    }

    template <std::size_t N>
    static bool readNumbers(const std::array<std::string_view, N>& fields, std::size_t first,
                            std::array<double, 3>& values) noexcept
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Reads three fields starting at first, so first + 3 must not exceed N; the callers
            // pass 2 with 6 and 9 fields. Values read before a failure stay in the array.
            if (!readExactNumber(fields[first + i], values[i])) return false;
        }
        return true;
    }

    // Reads a user function, constant or host function line; `declared` receives the pack of a
    // user function or constant, whose variable lines may follow.
    bool readFunction(std::string_view line, Pack*& declared, ErrorCode& status)
    {
        // A host function has no variable lines, so declared is left as the caller set it, which
        // is null.
        if (keyword(line) == kHostLine) return readHost(line, status);
        std::array<std::string_view, 2> fields;
        if (!splitFields(line, fields)) return badLine(status);
        const std::string_view declaration = fields[1];
        const std::string_view name = declaredName(declaration);
        if (fields[0] == kConstantLine) {
            std::string function;
            // A constant is first rewritten as a function declaration, so that both kinds go
            // through declareUserFunction and differ only in the kind given.
            if (!constantAsFunction(declaration, function, status))
                return fail(status, name, status);
            declared =
                declareUserFunction(fresh_.functionPacks, function, PackKind::kConstant, status);
        } else {
            declared =
                declareUserFunction(fresh_.functionPacks, declaration, PackKind::kFunction, status);
        }
        if (declared == nullptr) return fail(status, name, status);
        // The declaration is taken only as it is written back, so that one workspace has one text.
        std::string written;
        appendFunctionLine(written, *declared);
        // The line in hand came from nextLine without its line feed, so the last character written
        // is dropped before the two are compared.
        written.pop_back();
        if (written != line) return badLine(status);
        noteName(declared->name);
        return true;
    }

    // A variable of a user function's pack: one its declaration made takes the value, any other
    // is added after them.
    bool readFunctionVariable(Pack& function, std::string_view line, ErrorCode& status)
    {
        std::array<std::string_view, 3> fields;
        double value = 0.0;
        if (!splitFields(line, fields) || !readExactNumber(fields[2], value)) {
            return badLine(status);
        }
        if (!validateName(fields[1], status)) return fail(status, fields[1], status);
        // The declaration may already have put variables in the table, and inserting such a name
        // again would fail, so the existing one takes the value.
        if (Symbol* existing = function.symbols.find(fields[1])) {
            // A symbol of another kind has no variable value to restore.
            if (existing->kind != TokenKind::VAR) return badLine(status);
            existing->value = value;
            return true;
        }
        if (function.symbols.insert(fields[1], TokenKind::VAR, value, status) == nullptr) {
            return symbolFailed(fields[1], status);
        }
        return true;
    }

    bool readHost(std::string_view line, ErrorCode& status)
    {
        std::array<std::string_view, 3> fields;
        std::int32_t count = 0;
        // The range is checked before the name, so a bad count is reported as a bad line even when
        // the name is wrong too.
        if (!splitFields(line, fields) || !readExactInteger(fields[2], count) || count < 0 ||
            count > kMaxHostParameters) {
            return badLine(status);
        }
        const std::string_view name = fields[1];
        if (!validateName(name, status)) return fail(status, name, status);
        const Pack* host = findHostFunction(current_, name);
        // The line carries only a name and a parameter count. The rest of the host data comes from
        // the current function of that name, which must agree on the count.
        if (host == nullptr || host->host.parameterCount != count) {
            return fail(ErrorCode::kMissingHostFunction, name, status);
        }
        if (declareHostFunction(fresh_.packs, fresh_.functionPacks, name, host->host, status) ==
            nullptr) {
            return fail(status, name, status);
        }
        noteName(name);
        return true;
    }

    // Reads a pack line and the lines of its statements and symbols; `line` and `more` are left
    // at the first line after them.
    bool readPack(std::string_view& line, bool& more, ErrorCode& status)
    {
        std::array<std::string_view, 3> named;
        std::array<std::string_view, 2> handled;
        std::int32_t handle = 0;
        std::string_view name;
        // Three fields are a handle and a name, two are a handle alone. "pack 5 main" gives 5 and
        // main, while "pack 5" leaves the name empty, so that createPack goes by the handle.
        if (splitFields(line, named)) {
            name = named[2];
            if (!readExactInteger(named[1], handle)) return badLine(status);
        } else if (!splitFields(line, handled) || !readExactInteger(handled[1], handle)) {
            return badLine(status);
        }
        // Against the host packs only: a user function declared after a pack may bear its name.
        Pack* pack = createPack(fresh_.packs, fresh_.packs, handle, name, PackKind::kHost, status);
        if (pack == nullptr) return fail(status, name, status);
        noteName(name);
        more = nextLine(line);
        while (more && keyword(line) == kStatementLine) {
            if (!readStatement(*pack, line, status)) return false;
            more = nextLine(line);
        }
        // Variable and hidden lines may mix, but statements must all come before them. A statement
        // line after a symbol ends the pack here and is then refused by read.
        while (more && (keyword(line) == kVariableLine || keyword(line) == kHiddenLine)) {
            if (!readSymbol(*pack, line, status)) return false;
            more = nextLine(line);
        }
        return true;
    }

    bool readStatement(Pack& pack, std::string_view line, ErrorCode& status)
    {
        std::array<std::string_view, 4> fields;
        double value = 0.0;
        // The fields are the keyword, the name, the value and the text, in that order.
        if (!splitFields(line, fields) || !readExactNumber(fields[2], value)) {
            return badLine(status);
        }
        const std::string_view name = fields[1];
        const std::string_view text = fields[3];
        // Stored texts are normalised: one that the host's path would have changed is no
        // stored text.
        std::string normalised(text);
        dropPlusAfterE(normalised);
        if (normalised != text) return badLine(status);
        // The empty list keeps addExpression from refusing a name that a user function bears. A
        // function may be declared after the statement was stored, and such a workspace must still
        // load.
        const PackList noFunctions;
        Expression* statement = addExpression(pack, noFunctions, name, text, status);
        if (statement == nullptr) return fail(status, name, status);
        // Tested after addExpression, so that a fault it finds in the name or text is reported
        // first.
        if (text.find_first_of("=;") != std::string_view::npos) {
            return fail(ErrorCode::kMisplacedSeparator, name, status);
        }
        // addExpression is not given a value, so the stored one is set on the finished statement.
        statement->value = value;
        return true;
    }

    bool readSymbol(Pack& pack, std::string_view line, ErrorCode& status)
    {
        if (keyword(line) == kHiddenLine) {
            std::array<std::string_view, 2> fields;
            if (!splitFields(line, fields)) return badLine(status);
            // Functions are read before packs, so a function that a hidden line names must already
            // be in the fresh workspace.
            const Pack* function = fresh_.functionPacks.find(0, fields[1]);
            if (function == nullptr) return badLine(status);
            // The symbol holds the serial of the function just declared in the fresh workspace.
            // The line gives only the name, so the number has to be looked up here.
            if (pack.symbols.insert(fields[1], TokenKind::HIDDEN, function->serial, status) ==
                nullptr) {
                return symbolFailed(fields[1], status);
            }
            return true;
        }
        std::array<std::string_view, 3> fields;
        double value = 0.0;
        if (!splitFields(line, fields) || !readExactNumber(fields[2], value)) {
            return badLine(status);
        }
        if (!validateName(fields[1], status)) return fail(status, fields[1], status);
        // Unlike in a function's pack, no variable is there beforehand, so a name that comes
        // twice, also once as hidden and once as a variable, is an error.
        if (pack.symbols.insert(fields[1], TokenKind::VAR, value, status) == nullptr) {
            return symbolFailed(fields[1], status);
        }
        return true;
    }

    bool symbolFailed(std::string_view name, ErrorCode& status)
    {
        // A name the table already holds is reported as a duplicate in the text; other failures,
        // such as lack of memory, keep their code.
        const ErrorCode code =
            status == ErrorCode::kSymbolFound ? ErrorCode::kDuplicateName : status;
        return fail(code, name, status);
    }

    // The host functions of `current` that the text does not name join the workspace after the
    // others, in their order.
    bool declareOtherHostFunctions(ErrorCode& status)
    {
        for (const Pack& host : current_) {
            // The lookup is in the fresh workspace, so a host function that had its own line is
            // skipped and keeps the place the text gave it.
            if (host.kind != PackKind::kHostFunction ||
                findHostFunction(fresh_.functionPacks, host.name) != nullptr) {
                continue;
            }
            if (declareHostFunction(fresh_.packs, fresh_.functionPacks, host.name, host.host,
                                    status) == nullptr) {
                // The name may already belong to something the text declared. The fault then
                // points at the line that gave it, or at 0 when no line did; fail would wrongly
                // name the last line read. The status stays as declareHostFunction set it.
                auto clash = lines_.find(host.name);
                fault_.line = clash != lines_.end() ? clash->second : 0;
                fault_.name.assign(host.name);
                return false;
            }
        }
        status = ErrorCode::kOk;
        return true;
    }

    // Records the line that gave a function or pack its name, for a clash found later.
    void noteName(std::string_view name)
    {
        // try_emplace keeps the first line when a name comes twice, as for a function and a pack
        // of one name. Packs known by handle alone have no name to clash and are left out.
        if (!name.empty()) lines_.try_emplace(std::string(name), lineNumber_);
    }

    // What is still unread, as a view into the caller's text; only nextLine shortens it.
    std::string_view rest_;
    const FunctionPacks& current_;
    Workspace& fresh_;
    Settings& loaded_;
    SnapshotFault& fault_;
    // The number of the line last asked for, 1 for the first; it is 0 before reading starts.
    std::int32_t lineNumber_ = 0;
    std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>> lines_;
};

}  // namespace

// Runs a single reader over the text and turns std::bad_alloc into a status, which keeps the
// noexcept promise. After a failure fresh and loaded may be partly filled, so the caller must drop
// them and not use them.
bool readSnapshot(std::string_view text, const FunctionPacks& current, Workspace& fresh,
                  Settings& loaded, SnapshotFault& fault, ErrorCode& status) noexcept
{
    // Built outside the try block so that the handler can still ask it for the line reached.
    SnapshotReader reader(text, current, fresh, loaded, fault);
    try {
        if (!reader.read(status)) return false;
    } catch (const std::bad_alloc&) {
        // Memory can run out anywhere in read, even in fail while it stores the name, so the line
        // is set here again.
        fault.line = reader.lineNumber();
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
