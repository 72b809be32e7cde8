// User functions and constants: declaration checks and roll-back, symbols, changes, deletion,
// listing, and the busy behaviour of their exports.
#include "workspace/user_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "api/context.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Every symbol (name and kind) of every pack of both lists, and the internal packs with their
// statements: what a refused operation must leave exactly as it was.
using Snapshot = std::vector<std::string>;

// Writes one line per pack, host packs first, and a last line for the symbols of the function
// list. A host pack P without statements but with a variable v gives "host P: | v/258". Comparing
// two snapshots thus shows any added, lost or reordered name, and a failed comparison can be read
// directly.
Snapshot snapshotOf(const Workspace& workspace)
{
    Snapshot lines;
    auto add = [&lines](const char* list, const Pack& pack) {
        std::string line = std::string(list) + " " + pack.name + ":";
        for (const Expression& statement : pack.expressions) {
            line += " " + statement.name + "=" + statement.text;
        }
        line += " |";
        for (const Symbol& symbol : pack.symbols) {
            line += " " + symbol.name + "/" + std::to_string(static_cast<int>(symbol.kind));
        }
        lines.push_back(line);
    };
    for (const Pack& pack : workspace.packs) add("host", pack);
    for (const Pack& pack : workspace.functionPacks) add("internal", pack);
    std::string users = "users:";
    for (const Symbol& symbol : workspace.functionPacks.symbols) {
        users += " " + symbol.name + "/" + std::to_string(static_cast<int>(symbol.kind));
    }
    lines.push_back(users);
    return lines;
}

class UserFunctions : public ::testing::Test {
protected:
    // Returns the status alone, since the tests look the new pack up by name. A constant's text is
    // first rewritten as a function declaration and then takes the same path with its own kind. If
    // the rewriting refuses, the workspace has not been touched.
    ErrorCode declare(std::string_view text, PackKind kind = PackKind::kFunction)
    {
        ErrorCode status = ErrorCode::kOk;
        if (kind == PackKind::kConstant) {
            std::string function;
            if (!constantAsFunction(text, function, status)) return status;
            (void)declareUserFunction(workspace.functionPacks, function, kind,
                                      status);
            return status;
        }
        (void)declareUserFunction(workspace.functionPacks, text, kind, status);
        return status;
    }

    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. Tests
    // keep the reference while they add further packs and functions, so they rely on the list
    // leaving its elements in place.
    Pack& hostPack(std::string_view name)
    {
        ErrorCode status = ErrorCode::kOk;
        Pack* pack =
            createPack(workspace.packs, workspace.functionPacks, 0, name, PackKind::kHost, status);
        EXPECT_NE(pack, nullptr);
        return *pack;
    }

    // Returns null when no function or constant has that name. The handle is irrelevant here,
    // because these packs are named.
    Pack* internal(std::string_view name) { return findPack(workspace.functionPacks, 0, name); }

    // The kind of what `name` is in `pack` once the built-ins are ruled out, or 0.
    int kindIn(const Pack& pack, std::string_view name) const
    {
        // resolve requires this output argument, but only the symbol it returns matters here.
        Symbol* hole = nullptr;
        const Symbol* symbol = workspace.functionPacks.resolve(pack, name, hole);
        return symbol != nullptr ? static_cast<int>(symbol->kind) : 0;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // workspace of its own and leaves the library's shared one alone.
    Workspace workspace;
};

struct DeclarationCase {
    const char* text;
    PackKind kind;
    int status;
};

// One character over the limit of 128.
const std::string kLongName(129, 'n');

TEST_F(UserFunctions, DeclarationChecksInOrder)
{
    // Present before every row: a function f(x), a constant k and a host pack P.
    const std::string longName = kLongName + "(x)=1";
    // The long texts are named variables because the rows keep only their c_str() pointers; a
    // temporary string would be gone before its row runs.
    const std::string longParameter = "h(" + kLongName + ")=1";
    // Malformed heads give 1317, empty parameters 1318, and both a fourth parameter and a second
    // statement 1319. Names already declared as functions or constants give 256, while a clash
    // between a parameter and a function gives 769 in either direction: "h(f)=1" and "x()=1".
    const DeclarationCase cases[] = {
        {"", PackKind::kFunction, 774},
        {" \t\n", PackKind::kFunction, 774},
        {"", PackKind::kConstant, 774},
        {"h x=1", PackKind::kFunction, 1317},
        {"h=1", PackKind::kFunction, 1317},
        {"(x)=1", PackKind::kFunction, 1317},
        {"h)x(=1", PackKind::kFunction, 1317},
        {"h(x)y=1", PackKind::kFunction, 1317},
        {"h(x)=sin(x", PackKind::kFunction, 771},
        {"h(x)=1", PackKind::kConstant, 1317},
        {"=5", PackKind::kConstant, 1317},
        {longName.c_str(), PackKind::kFunction, 17},
        {"h(x)=", PackKind::kFunction, 770},
        {"h(x)=;x", PackKind::kFunction, 770},
        {"h", PackKind::kConstant, 770},
        {"h(,x)=x", PackKind::kFunction, 1318},
        {"h(x,)=x", PackKind::kFunction, 1318},
        {"h(x,,y)=x", PackKind::kFunction, 1318},
        {"h(a,b,c,d)=1", PackKind::kFunction, 1319},
        {"f(y)=y", PackKind::kFunction, 256},
        {"f=1", PackKind::kConstant, 256},
        {"k(y)=y", PackKind::kFunction, 256},
        {"1h(x)=x", PackKind::kFunction, 18},
        {"sin(x)=x", PackKind::kFunction, 16},
        {"E(x)=x", PackKind::kFunction, 16},
        {"h(f)=1", PackKind::kFunction, 769},
        {"h(h)=1", PackKind::kFunction, 769},
        {"h(x,x)=1", PackKind::kFunction, 772},
        {longParameter.c_str(), PackKind::kFunction, 17},
        {"h(x+y)=1", PackKind::kFunction, 18},
        {"h(x)=x#1", PackKind::kFunction, 18},
        {"h(x)=x+()", PackKind::kFunction, 782},
        {"h(x)=x=1", PackKind::kFunction, 776},
        {"h(x)=x;y=2", PackKind::kFunction, 1319},
        {"x()=1", PackKind::kFunction, 769},  // a parameter of f
        {"x=1", PackKind::kConstant, 769},
        {"P(x)=x", PackKind::kFunction, 0},  // a host pack's name is free
        {"h(a,b,c)=a+b+c", PackKind::kFunction, 0},
        {" c = 2 * PI ", PackKind::kConstant, 0},
    };
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Every row starts from a fresh workspace, because an accepted declaration would otherwise
        // take names that later rows use.
        workspace = Workspace{};
        hostPack("P");
        ASSERT_EQ(toInt(declare("f(x)=x")), 0);
        ASSERT_EQ(toInt(declare("k=3", PackKind::kConstant)), 0);
        const Snapshot before = snapshotOf(workspace);
        EXPECT_EQ(toInt(declare(c.text, c.kind)), c.status);
        if (c.status != 0) {
            // A refusal at any stage must undo whatever the declaration had already entered, in
            // host packs as well as internal ones.
            EXPECT_EQ(snapshotOf(workspace), before);
        } else {
            // f and k from the setup plus the new declaration.
            EXPECT_EQ(workspace.functionPacks.size(), 3u);
        }
    }
}

TEST_F(UserFunctions, RefusalAfterSymbolsWereEnteredLeavesNoTrace)
{
    Pack& pack = hostPack("P");
    // The order matters: a comes before b, so a's table is reached first and already holds the new
    // symbol when b refuses it.
    ASSERT_EQ(toInt(declare("a(x)=x")), 0);
    ASSERT_EQ(toInt(declare("b(y)=y")), 0);
    const Snapshot before = snapshotOf(workspace);
    // a's table receives the symbol y before b's parameter y refuses the name.
    EXPECT_EQ(toInt(declare("y()=1")), 769);
    EXPECT_EQ(snapshotOf(workspace), before);
    // 0 means the name resolves to nothing, so the symbol y was taken out of a again.
    EXPECT_EQ(kindIn(*internal("a"), "y"), 0);
    EXPECT_EQ(kindIn(pack, "y"), 0);
}

TEST_F(UserFunctions, DeclarationBuildsParametersAndBody)
{
    // One host pack exists before the declarations and one is created after them. Both must see
    // the same functions, so a declaration has to reach existing packs and a new pack has to see
    // earlier declarations.
    Pack& before = hostPack("Before");
    ASSERT_EQ(toInt(declare("f(x, y) = x^2 + y")), 0);
    ASSERT_EQ(toInt(declare("g()=5")), 0);
    ASSERT_EQ(toInt(declare("c = 2E+3", PackKind::kConstant)), 0);
    ASSERT_EQ(toInt(declare("t(p,q,r)=p")), 0);
    ASSERT_EQ(toInt(declare("u(p)=p")), 0);
    Pack& after = hostPack("After");

    Pack* f = internal("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, PackKind::kFunction);
    std::vector<std::pair<std::string, std::string>> statements;
    for (const Expression& statement : f->expressions) {
        statements.emplace_back(statement.name, statement.text);
    }
    // Parameters become the first statements, in their declared order and with the text "0". The
    // body comes last under kResultName, without its blanks.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"x", "0"}, {"y", "0"}, {std::string(kResultName), "x^2+y"}};
    EXPECT_EQ(statements, expected);
    EXPECT_EQ(internal("c")->kind, PackKind::kConstant);
    // Declarations normalise their text as statements do, so the plus after the exponent operator
    // is gone.
    EXPECT_EQ(findExpression(*internal("c"), kResultName)->text, "2E3");

    // The kind follows the number of parameters: 260 for none, 265 for one, 266 for two and 267
    // for three. The constant c counts as a function without parameters.
    const std::pair<const char*, int> kinds[] = {
        {"f", 266}, {"g", 260}, {"c", 260}, {"t", 267}, {"u", 265}};
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kindIn(before, name), kind);
        EXPECT_EQ(kindIn(after, name), kind);
        // Internal packs see all functions too, including themselves, which is what lets one
        // function call another.
        for (const Pack& pack : workspace.functionPacks) EXPECT_EQ(kindIn(pack, name), kind);
    }
}

TEST_F(UserFunctions, VariableOfTheSameNameStaysAVariable)
{
    Pack& pack = hostPack("P");
    ErrorCode status = ErrorCode::kOk;
    ASSERT_NE(pack.symbols.insert("v", TokenKind::VAR, 4.0, status), nullptr);
    ASSERT_EQ(toInt(declare("v(x)=x")), 0);
    // 258 is the kind of a variable. The declaration succeeds, but in this pack the earlier
    // variable hides the function v.
    EXPECT_EQ(kindIn(pack, "v"), 258);
    ASSERT_TRUE(deleteUserFunction(workspace.functionPacks, "v", status));
    // Deleting the function removes symbols by name across the packs, and it must pass over this
    // variable because it is not the function's own.
    EXPECT_EQ(kindIn(pack, "v"), 258);
    EXPECT_EQ(std::get<double>(pack.symbols.find("v")->value), 4.0);
}

TEST_F(UserFunctions, SetBodyKeepsParameters)
{
    ASSERT_EQ(toInt(declare("f(x,y)=x")), 0);
    ASSERT_EQ(toInt(declare("g(z)=z")), 0);
    ErrorCode status = ErrorCode::kOk;
    // Only the body is replaced. The blanks are removed as in a declaration, and the parameters x
    // and y keep their place and their text "0".
    ASSERT_TRUE(setUserFunctionBody(workspace.functionPacks, "f", " y * g(x) ", status));
    Pack* f = internal("f");
    EXPECT_EQ(findExpression(*f, "x")->text, "0");
    EXPECT_EQ(findExpression(*f, "y")->text, "0");
    EXPECT_EQ(findExpression(*f, kResultName)->text, "y*g(x)");
    // x, y and the result: the new body replaces the old one and does not add a statement.
    EXPECT_EQ(f->expressions.size(), 3u);
    EXPECT_EQ(kindIn(*f, "g"), 265);  // still able to call g
    EXPECT_EQ(kindIn(*f, "f"), 266);

    // "x;y" gives 770 because y has no text, while the complete second statement in "1;z=2" gets
    // its own code, 780. The second '=' in "x=1" breaks the statement shape, hence 776.
    const std::pair<const char*, int> refusals[] = {{"", 770},    {"x;y", 770}, {"1;z=2", 780},
                                                    {"x=1", 776}, {"(x", 771},  {"x#", 18}};
    for (const auto& [body, code] : refusals) {
        SCOPED_TRACE(body);
        const Snapshot before = snapshotOf(workspace);
        EXPECT_FALSE(setUserFunctionBody(workspace.functionPacks, "f", body, status));
        EXPECT_EQ(toInt(status), code);
        // The old body is still in place after each refusal, so a bad text cannot leave the
        // function half changed.
        EXPECT_EQ(snapshotOf(workspace), before);
    }
    EXPECT_FALSE(setUserFunctionBody(workspace.functionPacks, "nope", "1", status));
    EXPECT_EQ(toInt(status), 257);
}

TEST_F(UserFunctions, SetConstantValueWritesReadableNumber)
{
    ASSERT_EQ(toInt(declare("c=1.5", PackKind::kConstant)), 0);
    ASSERT_EQ(toInt(declare("f(x)=x")), 0);
    // The number is stored as text that the expression rules accept: 1e20 has no plus after its E,
    // and 1/3 is cut to 15 significant digits.
    const std::pair<double, const char*> values[] = {
        {1e20, "1E20"}, {0.00001, "1E-05"}, {-2.5, "-2.5"}, {1.0 / 3, "0.333333333333333"}};
    ErrorCode status = ErrorCode::kOk;
    for (const auto& [value, text] : values) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(setUserConstantValue(workspace.functionPacks, "c", value, status));
        EXPECT_EQ(findExpression(*internal("c"), kResultName)->text, text);
    }
    // The kind is not looked at: a function's body becomes the number, its parameter stays.
    ASSERT_TRUE(setUserConstantValue(workspace.functionPacks, "f", 7, status));
    EXPECT_EQ(findExpression(*internal("f"), kResultName)->text, "7");
    // The parameter x and the result.
    EXPECT_EQ(internal("f")->expressions.size(), 2u);

    // Numbers without a readable text are refused, each with its own code. The constant keeps the
    // text of the last accepted value, one third.
    const std::pair<double, int> refusals[] = {{-std::numeric_limits<double>::infinity(), 1024},
                                               {std::numeric_limits<double>::infinity(), 1025},
                                               {std::numeric_limits<double>::quiet_NaN(), 1026}};
    for (const auto& [value, code] : refusals) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(setUserConstantValue(workspace.functionPacks, "c", value, status));
        EXPECT_EQ(toInt(status), code);
        EXPECT_EQ(findExpression(*internal("c"), kResultName)->text, "0.333333333333333");
    }
    EXPECT_FALSE(setUserConstantValue(workspace.functionPacks, "nope", 1, status));
    EXPECT_EQ(toInt(status), 257);
}

TEST_F(UserFunctions, DeleteRemovesEverySymbolUnlessCalled)
{
    Pack& pack = hostPack("P");
    // h calls f, and s calls itself. The first case must block a deletion and the second must not.
    ASSERT_EQ(toInt(declare("f(x)=x^2")), 0);
    ASSERT_EQ(toInt(declare("h(x)=2*f(x)")), 0);
    ASSERT_EQ(toInt(declare("s(x)=s(x)+1")), 0);
    ErrorCode status = ErrorCode::kOk;

    // Every deletion runs the cycle check for its message: s calls itself until it is deleted.
    testing::internal::CaptureStdout();
    Snapshot before = snapshotOf(workspace);
    // Refused with 1320 because h still calls f.
    EXPECT_FALSE(deleteUserFunction(workspace.functionPacks, "f", status));
    EXPECT_EQ(toInt(status), 1320);
    EXPECT_EQ(snapshotOf(workspace), before);
    EXPECT_FALSE(deleteUserFunction(workspace.functionPacks, "zz", status));
    EXPECT_EQ(toInt(status), 257);
    EXPECT_EQ(snapshotOf(workspace), before);
    // A function that calls only itself is not used by another one.
    EXPECT_TRUE(deleteUserFunction(workspace.functionPacks, "s", status));
    // h goes before f, since f can be deleted only once its caller is gone.
    EXPECT_TRUE(deleteUserFunction(workspace.functionPacks, "h", status));
    EXPECT_TRUE(deleteUserFunction(workspace.functionPacks, "f", status));
    const std::string message = "\n** CICLO INFINITO: s y s\n";
    // Three copies, for the three deletions tried while s existed: the refused f, the unknown zz
    // and s itself. The deletions of h and f after it find no cycle and print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message + message + message);
    EXPECT_TRUE(workspace.functionPacks.empty());
    // The host pack was never evaluated or edited, so nothing may remain in its table once all
    // functions are gone.
    EXPECT_TRUE(pack.symbols.empty());
}

TEST_F(UserFunctions, DeleteAllOfOneKind)
{
    Pack& pack = hostPack("P");
    // k is not declared yet, which is accepted: declaring a function does not require the names in
    // its body to exist.
    ASSERT_EQ(toInt(declare("f(x)=x*k")), 0);
    ASSERT_EQ(toInt(declare("k=3", PackKind::kConstant)), 0);
    ASSERT_EQ(toInt(declare("g()=k")), 0);
    ASSERT_EQ(toInt(declare("m=4", PackKind::kConstant)), 0);
    // Unlike the deletion of a single function, this does not refuse when f and g still use k.
    // Their bodies stay, and k simply no longer resolves in them.
    deleteAllUserFunctions(workspace.functionPacks, PackKind::kConstant);
    ASSERT_EQ(workspace.functionPacks.size(), 2u);
    // The same four answers are expected in the host pack and in both remaining functions: the
    // constants are gone, and f and g keep their kinds.
    for (const Pack* remaining : {&pack, internal("f"), internal("g")}) {
        EXPECT_EQ(kindIn(*remaining, "k"), 0);
        EXPECT_EQ(kindIn(*remaining, "m"), 0);
        EXPECT_EQ(kindIn(*remaining, "f"), 265);
        EXPECT_EQ(kindIn(*remaining, "g"), 260);
    }
    deleteAllUserFunctions(workspace.functionPacks, PackKind::kFunction);
    EXPECT_TRUE(workspace.functionPacks.empty());
    EXPECT_TRUE(pack.symbols.empty());
}

TEST_F(UserFunctions, ListingFormats)
{
    ASSERT_EQ(toInt(declare("f(x,y)=x^2+y")), 0);
    ASSERT_EQ(toInt(declare("c = 2*PI", PackKind::kConstant)), 0);
    ASSERT_EQ(toInt(declare("g()=2")), 0);
    ASSERT_EQ(toInt(declare("d=1.5", PackKind::kConstant)), 0);

    // Heads go into one block divided into slots of equal size, so the second head starts at
    // kListingSlotSize. Each body has a buffer of its own, reached through an array of pointers.
    char heads[2 * kListingSlotSize];
    char body0[16];
    char body1[16];
    char* bodies[] = {body0, body1};
    // Only the requested kind is listed, in order of declaration and without gaps: c was declared
    // between f and g, yet g takes the second slot.
    listUserFunctions(workspace.functionPacks, PackKind::kFunction, heads, bodies);
    EXPECT_STREQ(heads, "f(x,y)");
    EXPECT_STREQ(heads + kListingSlotSize, "g()");
    EXPECT_STREQ(body0, "x^2+y");
    EXPECT_STREQ(body1, "2");
    listUserFunctions(workspace.functionPacks, PackKind::kConstant, heads, bodies);
    // A constant's head is its bare name, while a function without parameters keeps its "()".
    EXPECT_STREQ(heads, "c");
    EXPECT_STREQ(heads + kListingSlotSize, "d");
    EXPECT_STREQ(body0, "2*PI");
    EXPECT_STREQ(body1, "1.5");

    // Null buffers are passed over, the others still filled.
    char* partial[] = {nullptr, body1};
    std::strcpy(body0, "unchanged");
    listUserFunctions(workspace.functionPacks, PackKind::kFunction, nullptr, partial);
    EXPECT_STREQ(body0, "unchanged");
    EXPECT_STREQ(body1, "2");
    listUserFunctions(workspace.functionPacks, PackKind::kFunction, heads, nullptr);
    EXPECT_STREQ(heads, "f(x,y)");
}

TEST_F(UserFunctions, LongHeadIsCutAtTheSlot)
{
    const std::string name(100, 'f');
    const std::string parameter(40, 'p');
    // The head is 100 + 1 + 41 + 1 + 41 + 1 = 185 characters long, more than the 131 that fit into
    // a slot before its closing zero.
    const std::string declaration = name + "(" + parameter + "1," + parameter + "2)=1";
    ASSERT_EQ(toInt(declare(declaration)), 0);
    ASSERT_EQ(toInt(declare("g(x)=x")), 0);
    const std::string full = name + "(" + parameter + "1," + parameter + "2)";
    // Guards the premise of the test: if the slot grew beyond this head, nothing would be cut and
    // the next checks would prove nothing.
    ASSERT_GT(full.size(), kListingSlotSize - 1);

    // There is room for three slots but only two functions are declared, so the '#' filling in the
    // third shows any write past the end.
    std::vector<char> heads(3 * kListingSlotSize, '#');
    listUserFunctions(workspace.functionPacks, PackKind::kFunction, heads.data(), nullptr);
    // The cut text still ends with a zero inside its own slot, so it does not run into the head of
    // g.
    EXPECT_EQ(std::string(heads.data()), full.substr(0, kListingSlotSize - 1));
    EXPECT_STREQ(heads.data() + kListingSlotSize, "g(x)");
    EXPECT_EQ(heads[2 * kListingSlotSize], '#');  // nothing beyond the listed slots

    // A head exactly one slot long keeps its closing parenthesis.
    workspace = Workspace{};
    // The longest allowed name, 128 characters, plus "(x)" makes 131, which fills a slot exactly
    // once the closing zero is added.
    const std::string exact = std::string(128, 'e') + "(x)";
    ASSERT_EQ(exact.size(), kListingSlotSize - 1);
    ASSERT_EQ(toInt(declare(exact + "=1")), 0);
    listUserFunctions(workspace.functionPacks, PackKind::kFunction, heads.data(), nullptr);
    EXPECT_EQ(std::string(heads.data()), exact);
}

// The exports over the library's own workspace while the busy flag is raised by hand.
class BusyExports : public ::testing::Test {
protected:
    // Empties the library's shared workspace before declaring one function and one constant, so
    // the counts of 1 in the test hold whatever ran earlier. A failed ASSERT here makes GoogleTest
    // skip the test body.
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
        ASSERT_EQ(qvDeleteAllConstants(), 0);
        ASSERT_EQ(qvDeclareFunction("f(x)=x+1"), 0);
        ASSERT_EQ(qvDeclareConstant("c=2"), 0);
    }
    // The flag is lowered first, because the deletions would otherwise refuse with 2. This also
    // covers a test that ended while the flag was still raised.
    void TearDown() override
    {
        context().busy.store(0);
        EXPECT_EQ(qvDeleteAllFunctions(), 0);
        EXPECT_EQ(qvDeleteAllConstants(), 0);
    }
};

TEST_F(BusyExports, GuardedRefuseAndReadersRead)
{
    // No evaluation is running; the flag alone makes the exports refuse.
    context().busy.store(1);
    EXPECT_EQ(qvDeclareFunction("g(x)=x"), 2);
    EXPECT_EQ(qvDeclareConstant("d=1"), 2);
    EXPECT_EQ(qvSetFunction("f", "3"), 2);
    EXPECT_EQ(qvSetConstantExpression("c", "3"), 2);
    EXPECT_EQ(qvSetConstant("c", 3), 2);
    EXPECT_EQ(qvDeleteFunction("f"), 2);
    EXPECT_EQ(qvDeleteConstant("c"), 2);
    EXPECT_EQ(qvDeleteAllFunctions(), 2);
    EXPECT_EQ(qvDeleteAllConstants(), 2);
    // The counts return no status. For constants the busy answer is -1, while the number of
    // functions can still be read.
    EXPECT_EQ(qvGetNumConstants(), -1);
    EXPECT_EQ(qvGetNumFunctions(), 1);

    // The filling shows whether a refusing call writes to its buffers; the constants listing must
    // leave both as they are.
    char heads[kListingSlotSize] = "untouched";
    char body[16] = "untouched";
    char* bodies[] = {body};
    EXPECT_EQ(qvGetUserConstants(heads, bodies), 2);
    EXPECT_STREQ(heads, "untouched");
    EXPECT_STREQ(body, "untouched");
    // Listing functions works while busy, and the head and body are still those from SetUp, so the
    // refused qvSetFunction changed nothing.
    EXPECT_EQ(qvGetUserFunctions(heads, bodies), 0);
    EXPECT_STREQ(heads, "f(x)");
    EXPECT_STREQ(body, "x+1");

    // With the flag down the constants can be read again. One entry of each kind and the body "2"
    // show that none of the refused declarations, changes or deletions took effect later.
    context().busy.store(0);
    EXPECT_EQ(qvGetNumFunctions(), 1);
    EXPECT_EQ(qvGetNumConstants(), 1);
    EXPECT_EQ(qvGetUserConstants(heads, bodies), 0);
    EXPECT_STREQ(heads, "c");
    EXPECT_STREQ(body, "2");
}

}  // namespace
}  // namespace zuzizi
