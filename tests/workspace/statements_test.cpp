// Statement text: name and text rules, normalisation, shape, splitting, and single-statement edits.
#include "workspace/statements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/context.h"
#include "workspace/packs.h"
#include "workspace/user_functions.h"
#include "support/pack_contents.h"

namespace zuzizi {
namespace {

// An internal pack as a user function declaration leaves it: named, holding its own symbol.
Pack userFunctionPack(const std::string& name, TokenKind kind)
{
    Pack pack;
    pack.kind = PackKind::kFunction;
    pack.isNamed = true;
    pack.name = name;
    ErrorCode status = ErrorCode::kOk;
    // The symbol carries only a kind. std::monostate stands for having no number, unlike a
    // variable's double.
    pack.symbols.insert(name, kind, std::monostate{}, status);
    return pack;
}

// Makes "sin" a built-in name for the length of a test when the catalogue does not hold it.
class BuiltInSin {
public:
    // insert returns null for a name already present, so inserted_ becomes true only when this
    // object entered the name itself.
    BuiltInSin()
    {
        ErrorCode status = ErrorCode::kOk;
        inserted_ =
            context().builtIns.insert("sin", TokenKind::FNCT1, std::monostate{}, status) != nullptr;
    }
    // Removes the name only if the constructor entered it, so an entry the catalogue already had
    // outlives the test.
    ~BuiltInSin()
    {
        ErrorCode status = ErrorCode::kOk;
        if (inserted_) context().builtIns.remove("sin", status);
    }
    // A copy would carry inserted_ along and remove the name while the first object still counts
    // on it.
    BuiltInSin(const BuiltInSin&) = delete;
    BuiltInSin& operator=(const BuiltInSin&) = delete;

private:
    bool inserted_ = false;
};

struct TextCase {
    const char* input;
    const char* output;
};

// A plus is dropped only when it follows a capital E that is an operator and not part of a name,
// and when the E would not join a following letter. Rows with equal input and output are those
// where one of these conditions fails.
const TextCase kPlusAfterExponent[] = {
    {"2E+3", "2E3"},
    {"1E+20", "1E20"},
    {"1.5E+3", "1.5E3"},
    {"x2E+3", "x2E3"},  // the name x2 ends at its digits
    {"E+5", "E5"},      // the prefix operator
    {"(a)E+2", "(a)E2"},
    {"2E +3", "2E 3"},  // blanks do not count
    {"2E\t+\n3", "2E\t\n3"},
    {"1E+_y", "1E_y"},  // the operator stays an operator before "_"
    {"2E++3", "2E+3"},  // one "+" only
    {"a=2E+3;b=PRICE+1", "a=2E3;b=PRICE+1"},
    {"PRICE+1", "PRICE+1"},    // the E continues a name
    {"PRIC E+1", "PRIC E+1"},  // ... also across a blank
    {"xE+3", "xE+3"},
    {"x2_E+3", "x2_E+3"},  // "_E" starts a new name
    {"EX+1", "EX+1"},
    {"2E+x", "2E+x"},  // dropping it would read "Ex" as a name
    {"2e+3", "2e+3"},  // only the capital letter
    {"1-E+", "1-E"},
};

TEST(StatementText, DropPlusAfterExponentOperator)
{
    for (const TextCase& c : kPlusAfterExponent) {
        SCOPED_TRACE(c.input);
        std::string text = c.input;
        dropPlusAfterE(text);
        EXPECT_EQ(text, c.output);
    }
}

TEST(StatementText, StripBlanksKeepsOtherControlCharacters)
{
    // Spaces, tabs and newlines go. A carriage return or vertical tab stays in the text, where the
    // later character checks can refuse it with 18.
    std::string text = " a = 1 ;\n b\t= a*2 ";
    stripBlanks(text);
    EXPECT_EQ(text, "a=1;b=a*2");
    text = "a=1\r\v";
    stripBlanks(text);
    EXPECT_EQ(text, "a=1\r\v");
}

// The text is a std::string so that a row can hold a zero byte or a name built to a given length.
struct StatusCase {
    std::string text;
    int status;
};

// 774 is an empty text, 775 one without any '=', and 776 one where '=' and ';' do not alternate.
// "a=1;b" passes here although b has no right-hand side; parsing refuses it later with 770.
const StatusCase kShapes[] = {
    {"", 774},     {"a", 775},         {";", 775}, {"a=b=1", 776}, {";a=1", 776},   {"a=1;;", 776},
    {"a;=1", 776}, {"a=1;b=2=3", 776}, {"a=1", 0}, {"a=1;", 0},    {"a=1;b=2;", 0}, {"a=1;b", 0},
};

TEST(StatementText, ShapeAlternatesEqualsAndSeparators)
{
    for (const StatusCase& c : kShapes) {
        SCOPED_TRACE(c.text);
        ErrorCode status = ErrorCode::kOk;
        EXPECT_EQ(checkStatementShape(c.text, status), c.status == 0);
        EXPECT_EQ(toInt(status), c.status);
    }
}

TEST(StatementText, NameRuleInOrder)
{
    // Must be alive while the table runs, since the row "sin" expects the code for a reserved
    // name.
    BuiltInSin sin;
    // The checks run from empty (768) over length (17) and characters (18) to reserved names (16).
    // 128 characters are accepted and 129 are not. Reserved names match exactly, so "e", "E1" and
    // "Sin" pass.
    const StatusCase cases[] = {
        {"", 768},
        {std::string(129, 'a'), 17},
        {"#" + std::string(128, 'a'), 17},  // the length is checked before the characters
        {"1a", 18},
        {"a-b", 18},
        {"a b", 18},
        {"\xC3\xA9", 18},  // a letter outside ASCII
        {"a\r", 18},
        {"E", 16},
        {"sin", 16},
        {"x", 0},
        {"_x1", 0},
        {"E1", 0},
        {"e", 0},
        {"Sin", 0},
        {std::string(128, 'z'), 0},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.text);
        ErrorCode status = ErrorCode::kOk;
        EXPECT_EQ(validateName(c.text, status), c.status == 0);
        EXPECT_EQ(toInt(status), c.status);
    }
}

// The order is empty text (770), characters (18), parenthesis counts (771), then "()" (782). The
// zero-byte row gives its length explicitly, because a plain literal would end at that byte and
// read as a valid "1".
const StatusCase kRightHandSides[] = {
    {"", 770},
    {"1#2", 18},
    {"1\r", 18},
    {"1 2", 18},
    {std::string("1\0", 2), 18},
    {"#()", 18},  // characters first
    {"(1", 771},
    {"(()", 771},  // counts before "()"
    {"f()", 782},
    {")(", 0},  // only the counts are compared
    {"a+b-c*d/e\\f%g^h!'$,;=_.E(9)", 0},
};

TEST(StatementText, RightHandSideRuleInOrder)
{
    for (const StatusCase& c : kRightHandSides) {
        SCOPED_TRACE(c.text);
        ErrorCode status = ErrorCode::kOk;
        EXPECT_EQ(validateExpressionText(c.text, status), c.status == 0);
        EXPECT_EQ(toInt(status), c.status);
    }
}

struct ParseCase {
    const char* text;
    int status;
    NamedTexts statements;
};

TEST(StatementText, ParseIntoPack)
{
    FunctionPacks functionPacks;
    // With f declared, a statement may not be named f (769), but its text may call f, as in
    // "a=f(1)".
    functionPacks.push_back(userFunctionPack("f", TokenKind::UFUNC1));
    // Blanks go before the plus is looked at: "2E +3" becomes "2E+3" and then "2E3", while
    // dropPlusAfterE alone would keep that plus. In "f(x)=1" the whole left side is taken as the
    // name, and its parentheses give 18.
    const ParseCase cases[] = {
        {"a = 1 ;\n b = a*2", 0, {{"a", "1"}, {"b", "a*2"}}},
        {"a=1", 0, {{"a", "1"}}},
        {"x=2E+3", 0, {{"x", "2E3"}}},
        {"x = 2E +3;", 0, {{"x", "2E3"}}},
        {"y=PRICE+1", 0, {{"y", "PRICE+1"}}},
        {"x=sin(30)", 0, {{"x", "sin(30)"}}},
        {"", 774, {}},
        {" \t\n", 774, {}},
        {"a", 775, {}},
        {"a=1;b", 770, {}},
        {"a=1;a=2", 772, {}},
        {"f=1", 769, {}},
        {"a=1;f=2", 769, {}},
        {"a=f(1)", 0, {{"a", "f(1)"}}},
        {"f(x)=1", 18, {}},
        {"=1", 768, {}},
        {"a=1\r", 18, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        Pack pack;
        ErrorCode status = ErrorCode::kOk;
        EXPECT_EQ(parseStatementText(pack, functionPacks, c.text, status), c.status == 0);
        EXPECT_EQ(toInt(status), c.status);
        // Also compared on refusal: "a=1;f=2" fails at its second statement, and the valid first
        // one must not remain.
        EXPECT_EQ(statementsOf(pack), c.statements);
    }
}

TEST(StatementText, FailedParseRemovesWhatItAppended)
{
    FunctionPacks functionPacks;
    Pack pack;
    ErrorCode status = ErrorCode::kOk;
    ASSERT_NE(addExpression(pack, functionPacks, "q", "7", status), nullptr);
    // a and b are good, but q=3 repeats the q already in the pack. Only what this call appended is
    // taken back, so q keeps its text "7".
    EXPECT_FALSE(parseStatementText(pack, functionPacks, "a=1;b=2;q=3", status));
    EXPECT_EQ(toInt(status), 772);
    EXPECT_EQ(statementsOf(pack), (NamedTexts{{"q", "7"}}));
}

TEST(Statements, PositionsAndCount)
{
    FunctionPacks functionPacks;
    Pack pack;
    ErrorCode status = ErrorCode::kOk;
    ASSERT_TRUE(parseStatementText(pack, functionPacks, "a=1;b=2;c=3", status));
    EXPECT_EQ(statementCount(pack), 3u);
    EXPECT_EQ(statementPosition(pack, "c"), 3u);
    // Positions start at 1, which leaves 0 free to mean that there is no such statement.
    // statementAt accordingly returns null for 0 and for 4, one past the end.
    EXPECT_EQ(statementPosition(pack, "z"), 0u);
    EXPECT_EQ(statementAt(pack, 2)->name, "b");
    EXPECT_EQ(statementAt(pack, 0), nullptr);
    EXPECT_EQ(statementAt(pack, 4), nullptr);
}

// A statement's own variable leaves with it. A user function of the same name, declared while the
// variable existed, stays unseen by the pack until it is declared anew.
TEST(Statements, DeleteRemovesOnlyTheVariable)
{
    FunctionPacks functionPacks;
    Pack pack;
    ErrorCode status = ErrorCode::kOk;
    ASSERT_TRUE(parseStatementText(pack, functionPacks, "f=1;v=2;w=3", status));
    // The variables are entered by hand, without an evaluation. f must be a variable before the
    // function f is declared, since that order is what hides the function from this pack.
    pack.symbols.insert("f", TokenKind::VAR, 1.0, status);
    pack.symbols.insert("v", TokenKind::VAR, 2.0, status);
    ASSERT_NE(declareUserFunction(functionPacks, "f(x)=x", PackKind::kFunction, status), nullptr);
    EXPECT_TRUE(deleteExpression(pack, functionPacks, "f"));
    EXPECT_TRUE(deleteExpression(pack, functionPacks, "v"));
    EXPECT_FALSE(deleteExpression(pack, functionPacks, "v"));
    EXPECT_EQ(pack.symbols.find("v"), nullptr);
    EXPECT_EQ(statementsOf(pack), (NamedTexts{{"w", "3"}}));
    Symbol* hole = nullptr;
    // The function f still exists in functionPacks, yet this pack does not see it, and resolve
    // reports that through hole. Deleting and redeclaring the function makes it visible again.
    EXPECT_EQ(functionPacks.resolve(pack, "f", hole), nullptr);
    EXPECT_NE(hole, nullptr);
    ASSERT_TRUE(deleteUserFunction(functionPacks, "f", status));
    ASSERT_NE(declareUserFunction(functionPacks, "f(x)=x", PackKind::kFunction, status), nullptr);
    const Symbol* seen = functionPacks.resolve(pack, "f", hole);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->kind, TokenKind::UFUNC1);
}

class HostStatements : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // The tests share the library's own workspace, so it is cleared on both sides of each one.
    // User functions have to go as well, because their names restrict host packs and statements.
    static void clear()
    {
        workspace().packs.clear();
        workspace().functionPacks.clear();
    }
    static Workspace& workspace() { return *context().workspace; }
};

TEST_F(HostStatements, ConstantTextIsTheFormattedNumber)
{
    ErrorCode status = ErrorCode::kOk;
    Pack* pack =
        createPack(workspace().packs, workspace().functionPacks, 0, "P", PackKind::kHost, status);
    ASSERT_NE(pack, nullptr);
    ASSERT_TRUE(addStatements(workspace(), 0, "P", "x=1", status));
    // Each input is turned into a double first, so the output shows the number's formatting and
    // not the original text. Exponents have at least two digits and no plus sign: "-2.5E-07" and
    // "1E20".
    const TextCase cases[] = {{"0.1", "0.1"}, {"1E20", "1E20"}, {"-2.5E-7", "-2.5E-07"}};
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_TRUE(setStatementNumber(workspace(), 0, "P", "x", std::stod(c.input), status));
        EXPECT_EQ(findExpression(*pack, "x")->text, c.output);
    }
}

// A statement named like a user function declared after it has no variable of its own to start.
TEST_F(HostStatements, InitialValueRefusedForUserFunctionSymbol)
{
    ErrorCode status = ErrorCode::kOk;
    Pack* pack =
        createPack(workspace().packs, workspace().functionPacks, 0, "P", PackKind::kHost, status);
    ASSERT_NE(pack, nullptr);
    // Accepted because no function f exists yet. The declaration that follows succeeds in spite of
    // this statement.
    ASSERT_TRUE(addStatements(workspace(), 0, "P", "f=1", status));
    ASSERT_NE(declareUserFunction(workspace().functionPacks, "f(x)=x", PackKind::kFunction, status),
              nullptr);
    EXPECT_FALSE(setInitialValue(workspace(), 0, "P", "f", 5.0, status));
    EXPECT_EQ(toInt(status), 769);
    // The refusal changes nothing: the value is 0.0 and not 5, and no variable f was entered on
    // the way.
    EXPECT_EQ(findExpression(*pack, "f")->value, 0.0);
    EXPECT_EQ(pack->symbols.find("f"), nullptr);
}

}  // namespace
}  // namespace zuzizi
