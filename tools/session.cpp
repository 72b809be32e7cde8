// The interactive session: statements typed line by line accumulate in one pack.
#include "session.h"

#include <zuzizi/zuzizi.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "line_reader.h"
#include "name_notes.h"
#include "statements.h"
#include "text.h"
#include "workspace_file.h"

namespace zuzizi::calc {
namespace {

// Reads lines until the input ends or a quit command arrives, and sends each to a colon command or
// to the statement path. The statement path edits the library's pack first, then a local copy of
// texts and last shown values, then evaluates the pack and prints what changed. Statement edits,
// definitions and angle mode share one pattern: apply, evaluate, and take the change back if the
// evaluation fails. The local copy is what makes that possible, since it holds the old texts and
// values to put back.
const char kSessionHelp[] =
    "Type statements such as 'a = 2; b = a^2 + sin(30)'; each line prints the values it\n"
    "changed. A bare expression such as '3+4' prints its value and is not kept. Giving a known\n"
    "name a new expression replaces it; a line of new statements leaves the values of the\n"
    "others as they were. '#' starts a comment. Commands:\n"
    "  :fn f(x,y)=BODY      declare a user function (again with the same head: new body)\n"
    "  :const c=BODY        declare a user constant (again: new body)\n"
    "  :list [functions|constants]   the catalogue and the user definitions\n"
    "  :deg, :rad           circular functions in degrees or radians\n"
    "  :show                every statement and its value\n"
    "  :delete NAME...      forget the statements NAME... (kept while others use them)\n"
    "  :save FILE           write the whole workspace to FILE (replaced whole, never half)\n"
    "  :load FILE           replace the workspace with the one FILE holds\n"
    "  :help                this text\n"
    "  :quit                end the session (or Ctrl-D)\n"
    "Ctrl-C stops a long evaluation.\n";

// "a, b, c".
std::string joinNames(const std::vector<std::string>& names)
{
    std::string joined;
    // The separator depends on what has been joined so far, so a single name comes out without a
    // comma and an empty list gives an empty string.
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// Mirrors one library pack. Code that adds, replaces or deletes a statement must do so both in the
// pack and in statements_ and values_, because printing, rollback and the search for dependent
// statements work from the mirror alone.
class Session {
public:
    // Only records the angle mode; it makes no library call, so `radians` has to match the mode
    // already in force. The definitions stay the caller's and must outlive the session.
    Session(std::string pack, Definitions& definitions, bool radians)
        : pack_(std::move(pack)), definitions_(definitions), radians_(radians)
    {
    }

    // Takes the statements and values of the session's pack, the definitions and the angle mode
    // from a workspace text that has just been loaded; an absent pack is declared anew.
    void adopt(std::string_view text)
    {
        // The old mirror is dropped whole, because the loaded workspace has replaced what it
        // described.
        statements_.clear();
        values_.clear();
        for (const SavedStatement& saved : savedStatements(text, pack_)) {
            Statement statement;
            statement.name = saved.name;
            // The saved text is only the right-hand side, so the full statement is rebuilt: name
            // "a" and text "2" give "a=2", a form qvSetExpression can take back later.
            statement.text = saved.name + "=" + saved.text;
            statements_.push_back(std::move(statement));
            values_.emplace_back(saved.value);
        }
        // Called without a name or a result pointer, qvGetValue serves here only to ask whether
        // the pack exists.
        if (qvGetValue(0, pack_.c_str(), nullptr, nullptr) == QV_PACK_NOT_FOUND) {
            (void)qvDeclarePack(0, pack_.c_str());
        }
        definitions_.adopt(savedDefinitions(text));
        radians_ = savedRadians(text);
    }

    // Handles one line; false when the session ends.
    bool handle(std::string_view line)
    {
        // The comment is cut before the blanks are trimmed, so "a = 2  # two" becomes "a = 2" and
        // a line with only a comment becomes empty. Without a '#', find gives npos and substr
        // keeps the whole line. The cut also applies to colon commands.
        line = trimBlanks(line.substr(0, line.find('#')));
        if (line.empty()) return true;
        if (line.front() == ':') return command(line.substr(1));
        statements(line);
        return true;
    }

private:
    // The index fits both statements_ and values_, and holds only until the next erase.
    std::optional<std::size_t> indexOf(std::string_view name) const
    {
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            if (statements_[i].name == name) return i;
        }
        return std::nullopt;
    }

    // Evaluates the whole pack and prints the values that differ from the last ones shown, and
    // those of `shown` in any case. False, with the failure reported, when the evaluation fails.
    bool refresh(const std::vector<Statement>& shown)
    {
        // Besides saving work, this keeps size() - 1 below from wrapping around on an empty
        // session.
        if (statements_.empty()) return true;
        Outcome outcome = evaluateStatements(pack_, statements_, statements_.size() - 1);
        // A failure returns before values_ is touched, so the callers can still roll back to the
        // values last shown.
        if (outcome.status != QV_OK) {
            reportOutcome(outcome, statements_);
            return false;
        }
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            double value = outcome.values[i];
            // Statements typed on this line print even when their value is the same as before;
            // typing "a = 2" twice shows a both times.
            bool asked = std::any_of(shown.begin(), shown.end(), [&](const Statement& s) {
                return s.name == statements_[i].name;
            });
            // Bits are compared instead of using ==, since a NaN is unequal to itself and would
            // print again after each evaluation. The same test tells 0.0 from -0.0. A statement
            // without a value yet counts as changed.
            bool changed = !values_[i] || std::bit_cast<std::uint64_t>(*values_[i]) !=
                                              std::bit_cast<std::uint64_t>(value);
            if (asked || changed) printStatement(statements_[i], value);
            values_[i] = value;
        }
        return true;
    }

    void reportTextFault(std::int32_t status, const std::vector<Statement>& offered)
    {
        std::size_t fault = locateTextFault(offered);
        // An index past the end means no single statement could be blamed, so the status is
        // reported alone.
        if (fault >= offered.size()) return reportStatus(status, "");
        reportStatementFault(status, offered[fault], -1, "");
    }

    // Adding statements resets every value of the pack: the statements that were there start
    // again from the values last shown. While only new statements are evaluated, the old ones
    // hold their values ("x=x"), so that a statement such as "x = x + 1" does not run again.
    void restoreValues(bool hold)
    {
        const char* pack = pack_.c_str();
        std::string held;
        for (std::size_t i = 0; i < statements_.size() && hold; ++i) {
            // A statement without a value has nothing to hold, so it keeps its own text and is
            // evaluated normally.
            if (!values_[i]) continue;
            if (!held.empty()) held.push_back(';');
            held += statements_[i].name + "=" + statements_[i].name;
        }
        // The holding texts go in before the values. With x last shown as 5, the pack gets "x=x"
        // and then the initial value 5, so evaluating x gives 5 again.
        if (!held.empty()) (void)qvSetExpression(0, pack, held.c_str());
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            if (values_[i]) (void)qvSetInitValue(0, pack, statements_[i].name.c_str(), *values_[i]);
        }
    }

    // Puts back the texts that restoreValues(true) replaced; the variables keep their values.
    void releaseValues()
    {
        std::vector<Statement> held;
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            // Walks statements_ with values_ by index, so the caller must have the list without
            // the new statements in place; those still have their own text in the pack.
            if (values_[i]) held.push_back(statements_[i]);
        }
        if (!held.empty()) (void)qvSetExpression(0, pack_.c_str(), joinStatements(held).c_str());
    }

    // Known names get their new text with qvSetExpression, new ones are appended; when the
    // evaluation then fails, both are taken back. Bare expressions are evaluated and removed.
    void statements(std::string_view line)
    {
        // Each offered statement goes to `changed` or `fresh` by whether its name is known
        // already. `before` runs parallel to `changed` and keeps the old texts for the rollback.
        std::vector<Statement> offered = splitStatements(line, bareCount_);
        std::vector<Statement> changed;
        std::vector<Statement> before;
        std::vector<Statement> fresh;
        for (const Statement& statement : offered) {
            std::optional<std::size_t> known = indexOf(statement.name);
            if (known) {
                changed.push_back(statement);
                before.push_back(statements_[*known]);
            } else {
                fresh.push_back(statement);
            }
        }
        const char* pack = pack_.c_str();
        std::int32_t status = QV_OK;
        if (!changed.empty()) status = qvSetExpression(0, pack, joinStatements(changed).c_str());
        // Nothing else has been altered at this point, so the report is enough and no rollback
        // follows.
        if (status != QV_OK) return reportTextFault(status, changed);
        warnOfSplitNames(pack, fresh);
        if (!fresh.empty()) status = qvAddExpression(0, pack, joinStatements(fresh).c_str());
        if (status != QV_OK) {
            // The replacements were already accepted when the new statements were refused, so the
            // old texts go back to apply the line as a whole or not at all.
            if (!changed.empty()) (void)qvSetExpression(0, pack, joinStatements(before).c_str());
            return reportTextFault(status, fresh);
        }
        // Old statements are held only when the line is purely new. If it also replaces one, as in
        // "a = 3; c = 1", the others must be recomputed, because b = a^2 has to follow the new a.
        bool hold = changed.empty() && !fresh.empty();
        if (!fresh.empty()) restoreValues(hold);
        // Copied before the mirror changes, for the rollback and for the swap around
        // releaseValues.
        std::vector<Statement> savedStatements = statements_;
        std::vector<std::optional<double>> savedValues = values_;
        for (const Statement& statement : changed) {
            statements_[*indexOf(statement.name)] = statement;
        }
        for (const Statement& statement : fresh) {
            statements_.push_back(statement);
            // An empty value marks the statement as not shown yet, and keeps the two vectors the
            // same length.
            values_.emplace_back();
        }
        bool evaluated = refresh(offered);
        if (hold) {
            // Swaps in the old list so that releaseValues covers just the statements that were
            // held. Its indexes still match values_, since new entries were appended at the end.
            // This runs whether or not the evaluation succeeded; otherwise "x=x" would stay in the
            // pack as the text of x.
            statements_.swap(savedStatements);
            releaseValues();
            statements_.swap(savedStatements);
        }
        if (evaluated) return forgetBare();
        // Rollback: the new statements, bare ones included, leave the pack, the replaced ones get
        // their old text, and the mirror returns to its copies. The last shown values then go back
        // without holding, as the real texts are in place again.
        for (const Statement& statement : fresh) {
            (void)qvDeleteExpression(0, pack, statement.name.c_str());
        }
        if (!changed.empty()) (void)qvSetExpression(0, pack, joinStatements(before).c_str());
        statements_ = std::move(savedStatements);
        values_ = std::move(savedValues);
        restoreValues(false);
    }

    // Bare expressions print once and are not kept.
    void forgetBare()
    {
        // Runs backwards so that an erase does not shift the entries still to be visited; the
        // decrement inside the test lets the unsigned index stop cleanly at 0.
        for (std::size_t i = statements_.size(); i-- > 0;) {
            if (!statements_[i].bare) continue;
            (void)qvDeleteExpression(0, pack_.c_str(), statements_[i].name.c_str());
            statements_.erase(statements_.begin() + static_cast<std::ptrdiff_t>(i));
            values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // The statements that use one of `names`, directly or through another statement, apart
    // from those of `names` themselves.
    std::vector<std::string> usersOf(const std::vector<std::string>& names) const
    {
        // `gone` starts as the names to delete and grows with each user found, which is how
        // indirect use is caught. For a=1; b=a+1; c=b*2, asking about a adds b, and then c because
        // b is now in `gone`.
        std::vector<std::string> gone = names;
        std::vector<std::string> users;
        // Repeats until a pass adds nothing, because a statement may use one listed after it. With
        // c=b*2 before b=a+1, the first pass finds only b and the second finds c.
        for (bool grown = true; grown;) {
            grown = false;
            for (const Statement& statement : statements_) {
                if (std::find(gone.begin(), gone.end(), statement.name) != gone.end()) continue;
                std::vector<std::string> used = namesIn(expressionOf(statement));
                bool uses = std::any_of(used.begin(), used.end(), [&](const std::string& n) {
                    return std::find(gone.begin(), gone.end(), n) != gone.end();
                });
                if (!uses) continue;
                gone.push_back(statement.name);
                users.push_back(statement.name);
                grown = true;
            }
        }
        return users;
    }

    // Deletes the statements named in `argument` (separated by blanks). When another statement
    // uses one of them, none is deleted, and the report names the statements that use them.
    void remove(std::string_view argument)
    {
        std::vector<std::string> names;
        for (std::string_view rest = argument; !(rest = trimBlanks(rest)).empty();) {
            std::size_t blank = rest.find_first_of(" \t");
            std::string name(rest.substr(0, blank));
            // Repeats are dropped because the deletion loop looks each name up again, and a second
            // lookup of an erased name would find nothing to dereference.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
        }
        if (names.empty()) return reportProblem(":delete needs a statement name");
        // All names are checked before the first deletion, so one unknown name leaves the session
        // untouched.
        for (const std::string& name : names) {
            if (!indexOf(name)) return reportProblem("no statement named '" + name + "'");
        }
        std::vector<std::string> users = usersOf(names);
        if (!users.empty()) {
            // Builds a command the user can type as it stands: if b uses a, ":delete a" is
            // answered with ":delete a b".
            std::string all = ":delete";
            for (const std::string& name : names) all += " " + name;
            for (const std::string& user : users) all += " " + user;
            return reportProblem(":delete not applied: " + joinNames(users) +
                                 (users.size() == 1 ? " uses " : " use ") + joinNames(names) +
                                 "; '" + all + "' deletes them together");
        }
        for (const std::string& name : names) {
            // Looked up afresh for each name, since the erase of the previous one may have moved
            // it.
            std::size_t known = *indexOf(name);
            std::int32_t status = qvDeleteExpression(0, pack_.c_str(), name.c_str());
            if (status != QV_OK) {
                reportStatus(status, name);
                return reportProblem(":delete " + name + " not applied");
            }
            statements_.erase(statements_.begin() + static_cast<std::ptrdiff_t>(known));
            values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(known));
        }
    }

    void define(bool constant, std::string_view text)
    {
        if (text.empty()) {
            reportProblem(constant ? ":const needs a declaration such as c=2*PI"
                                   : ":fn needs a declaration such as f(x)=x^2");
            return;
        }
        const char* command = constant ? ":const" : ":fn";
        DefinitionChange change;
        std::int32_t status = definitions_.define(constant, text, change);
        if (status != QV_OK) {
            reportStatus(status, text);
            return reportProblem(std::string(command) + " not applied");
        }
        // Evaluates at once, so values that depend on the definition print if they changed. If a
        // statement fails with it, the definition is reverted; a session without statements
        // accepts it unevaluated.
        if (refresh({})) return;
        definitions_.revert(change);
        reportProblem(std::string(command) + " not applied: the statements failed with it");
    }

    void setAngleMode(bool radians)
    {
        const char* command = radians ? ":rad" : ":deg";
        // The library takes 0 for radians and 1 for degrees, the reverse of how the bool reads as
        // a number.
        std::int32_t status = qvSetAngleMode(radians ? 0 : 1);
        if (status != QV_OK) {
            reportStatus(status, "");
            return reportProblem(std::string(command) + " not applied");
        }
        bool previous = radians_;
        radians_ = radians;
        // The new mode stays only if the statements still evaluate; otherwise both the library and
        // radians_ return to the previous mode.
        if (refresh({})) return;
        (void)qvSetAngleMode(previous ? 0 : 1);
        radians_ = previous;
        reportProblem(std::string(command) + " not applied: the statements failed with it");
    }

    void list(std::string_view which)
    {
        if (which.empty()) return printCatalogue(ListSelection::kAll);
        if (which == "functions") {
            return printCatalogue(ListSelection::kFunctions);
        }
        if (which == "constants") {
            return printCatalogue(ListSelection::kConstants);
        }
        reportProblem(":list takes 'functions' or 'constants'");
    }

    void show() const
    {
        for (std::size_t i = 0; i < statements_.size(); ++i) {
            // Prints the stored values without evaluating, so showing them cannot advance a
            // statement such as "x = x + 1".
            if (values_[i]) printStatement(statements_[i], *values_[i]);
        }
    }

    void save(std::string_view path)
    {
        if (path.empty()) return reportProblem(":save needs a file name");
        if (!saveWorkspaceFile(std::string(path))) return;
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        std::printf("saved %.*s\n", static_cast<int>(path.size()), path.data());
    }

    // All or nothing: a file that does not load leaves the session as it was.
    void load(std::string_view path)
    {
        if (path.empty()) return reportProblem(":load needs a file name");
        std::string text;
        // The mirror is replaced only after the load has succeeded; on failure the method returns
        // with statements_ and values_ unchanged.
        if (!loadWorkspaceFile(std::string(path), text)) return;
        adopt(text);
        std::printf("loaded %.*s\n", static_cast<int>(path.size()), path.data());
        show();
    }

    bool command(std::string_view line)
    {
        // The command word ends at the first blank and the trimmed rest is its argument: "delete a
        // b" gives "delete" and "a b". Without a blank the argument is empty, which each command
        // treats in its own way.
        std::size_t blank = line.find_first_of(" \t");
        std::string_view word = line.substr(0, blank);
        std::string_view argument =
            blank == std::string_view::npos ? std::string_view() : trimBlanks(line.substr(blank));
        // The only path that returns false and so ends the session; an unknown command is reported
        // and the session goes on.
        if (word == "quit" || word == "q" || word == "exit") return false;
        if (word == "fn" || word == "function") {
            define(false, argument);
        } else if (word == "const" || word == "constant") {
            define(true, argument);
        } else if (word == "list") {
            list(argument);
        } else if (word == "deg" || word == "degrees" || word == "rad" || word == "radians") {
            // The four accepted words differ in their first letter by mode, so 'r' is enough to
            // pick radians.
            setAngleMode(word.front() == 'r');
        } else if (word == "show") {
            show();
        } else if (word == "delete" || word == "del") {
            remove(argument);
        } else if (word == "save") {
            save(argument);
        } else if (word == "load") {
            load(argument);
        } else if (word == "help") {
            std::fputs(kSessionHelp, stdout);
        } else {
            reportProblem("unknown command ':" + std::string(word) + "'; :help lists the commands");
        }
        return true;
    }

    std::string pack_;
    Definitions& definitions_;
    // Kept here so that a failed change of mode knows what to return to.
    bool radians_;
    // Shares its indexes with values_: an entry added to or erased from one must be added to or
    // erased from the other.
    std::vector<Statement> statements_;
    std::vector<std::optional<double>> values_;  // the values last shown, one per statement
    std::size_t bareCount_ = 0;                  // bare expressions numbered so far
};

}  // namespace

int runSession(const std::string& pack, Definitions& definitions, bool radians,
               std::string_view loaded)
{
    std::printf("zuzizi %s: type statements, :help for help, :quit to end.\n", ZUZIZI_VERSION);
    Session session(pack, definitions, radians);
    // Adopted before the first prompt, so that the first line typed already sees the loaded
    // statements as known names.
    if (!loaded.empty()) session.adopt(loaded);
    LineReader reader;
    std::string line;
    while (reader.read("> ", line)) {
        // Remembered before it is handled, so a line that fails can still be recalled and
        // corrected.
        if (!trimBlanks(line).empty()) reader.remember(line);
        if (!session.handle(line)) return kExitSuccess;
        // Pushes the results out before the next prompt, even where standard output is fully
        // buffered, as with a pipe.
        std::fflush(stdout);
    }
    // At the end of input the cursor is still behind the prompt; the newline lets whatever follows
    // start on its own line.
    std::printf("\n");
    return kExitSuccess;
}

}  // namespace zuzizi::calc
