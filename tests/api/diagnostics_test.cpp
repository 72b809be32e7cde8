// What the host is told besides a status: where an evaluation failed, checks of texts and
// declarations that evaluate nothing, and the size of a listed body.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

class Diagnostics : public EmptyWorkspace {};

struct Failure {
    int32_t status = -1;
    std::string statement;
    int32_t offset = -2;
    std::string name;
};

Failure readFailure()
{
    char statement[QV_SLOT_SIZE] = "untouched";
    char name[QV_SLOT_SIZE] = "untouched";
    Failure failure;
    failure.status = qvGetFailure(statement, &failure.offset, name);
    failure.statement = statement;
    failure.name = name;
    return failure;
}

struct PlaceCase {
    std::vector<const char*> functions;
    const char* statements;
    const char* target;
    int32_t status;
    const char* statement;
    int32_t offset;  // in the stored text, blanks removed
    const char* name;
};

const PlaceCase kPlaces[] = {
    {{}, "a=1; b=2 +* 3; c=4", "c", 1038, "b", 2, ""},        // the lookahead "*"
    {{}, "a=1; b=nosuch(a)+1", "b", 1035, "b", 0, "nosuch"},  // the name the lexer stood on
    {{}, "a=1; b=a+sin", "b", 1036, "b", 2, "sin"},
    {{}, "a=1; b=a+sin'x", "b", 1301, "b", 2, "sin"},
    {{}, "a=1/0; b=2", "b", 1027, "a", 3, ""},                           // reduced at the ";"
    {{}, "a=2; b=sqrt(-a)", "b", 1026, "b", 7, "sqrt"},                  // reduced at the ")"
    {{"g(x)=sqrt(x-5)"}, "a=1; b=a+g(2); c=3", "c", 1026, "b", 5, "g"},  // inside the body
    {{"g(x)=h(x)", "h(x)=1/(x-2)"}, "a=g(2)", "a", 1027, "a", 3, "g"},   // outermost call
    {{}, "a=1; b=2", "zz", 773, "", -1, ""},                             // outside the parse
    // A wrong number of arguments keeps its syntax-error status and names the function.
    {{"g(x)=x"}, "a=1; b=g(1,2)", "b", 1321, "b", 3, "g"},
    {{}, "a=atan2(1)", "a", 1038, "a", 7, "atan2"},
    {{"h(x,y)=x*y"}, "a=h(1,2,3)", "a", 1321, "a", 5, "h"},
    {{}, "a=(1,2)", "a", 1321, "a", 2, ""},  // a group, no call
};

TEST_F(Diagnostics, FailurePlacesStatementOffsetAndName)
{
    for (const PlaceCase& c : kPlaces) {
        SCOPED_TRACE(c.statements);
        clear();
        for (const char* function : c.functions) ASSERT_EQ(qvDeclareFunction(function), 0);
        ASSERT_EQ(qvDeclarePack(0, "P"), 0);
        ASSERT_EQ(qvAddExpression(0, "P", c.statements), 0);
        ASSERT_EQ(evaluateAndWait("P", c.target), c.status);
        Failure failure = readFailure();
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.statement, c.statement);
        EXPECT_EQ(failure.offset, c.offset);
        EXPECT_EQ(failure.name, c.name);
    }
}

TEST_F(Diagnostics, SuccessClearsTheLastFailure)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1/0;b=2"), 0);
    ASSERT_EQ(evaluateAndWait("P", "a"), 1027);
    ASSERT_EQ(qvSetExpression(0, "P", "a=1"), 0);
    ASSERT_EQ(evaluateAndWait("P", "b"), 0);
    Failure failure = readFailure();
    EXPECT_EQ(failure.status, 0);
    EXPECT_EQ(failure.statement, "");
    EXPECT_EQ(failure.offset, -1);
    EXPECT_EQ(failure.name, "");
    EXPECT_EQ(qvGetFailure(nullptr, nullptr, nullptr), 0);
}

struct CheckCase {
    const char* text;
    int32_t status;
};

// The pack holds "a=1;b=a+1" and the function f(x); nothing of these is ever evaluated.
const CheckCase kExpressionChecks[] = {
    {"c = 2 +* 3", 1038},
    {"c = a + b*f(2)", 0},  // the pack's names and the user function are known
    {"c = nosuch(1)", 1035},
    {"c = 1/0", 0},            // arithmetic shows only at evaluation
    {"c = sqrt(-1) + 5!", 0},  // no built-in is called
    {"c = d; d = 2", 1035},    // d is not known yet where c reads it
    {"c = 2; d = c*3", 0},
    {"c = sin", 1036},
    {"c = 1..2", 1033},
    {"c = f(1,2)", 1321},
    {"c = a$", 1545},
    {"c = 2 +", 1038},
    {"c", 775},    // the statement-text codes come first
    {"b = 7", 0},  // a new text for one of the pack's names
};

TEST_F(Diagnostics, CheckExpressionGivesTheFirstParseFault)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x^2"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=a+1"), 0);
    for (const CheckCase& c : kExpressionChecks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qvCheckExpression(0, "P", c.text), c.status);
    }
    EXPECT_EQ(qvCheckExpression(0, "nosuch", "c=1"), 257);
}

TEST_F(Diagnostics, CheckChangesNothing)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=a+1"), 0);
    ASSERT_EQ(evaluateAndWait("P", "b"), 0);
    ASSERT_EQ(qvCheckExpression(0, "P", "a=5;c=a*2"), 0);
    double value = 0;
    ASSERT_EQ(qvGetValue(0, "P", "a", &value), 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(qvGetValue(0, "P", "c", &value), 773);
    ASSERT_EQ(qvAddExpression(0, "P", "c=a*2"), 0);  // c is still a new name
}

const CheckCase kFunctionChecks[] = {
    {"g(x) = nosuch(x)", 1035}, {"g(x) = x +* 1", 1038}, {"g(x, y) = x*y + f(x)", 0},
    {"g(x) = y", 1035},                             // y is no parameter
    {"g(x) = 1/(x-x)", 0},      {"f(x) = 2*x", 0},  // a new body for an existing function
    {"g(x,y,z,w) = x", 1319},   {"g x = 1", 1317},       {"c() = PI*2", 0},  // a constant's body
};

TEST_F(Diagnostics, CheckFunctionGivesTheBodysFirstParseFault)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x^2"), 0);
    for (const CheckCase& c : kFunctionChecks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qvCheckFunction(c.text), c.status);
    }
    EXPECT_EQ(qvGetNumFunctions(), 1);
}

TEST_F(Diagnostics, BodySizeSizesTheListing)
{
    const std::string longBody = "x+" + std::string(300, '1');
    ASSERT_EQ(qvDeclareFunction(("f(x)=" + longBody).c_str()), 0);
    ASSERT_EQ(qvDeclareConstant("c = 2 * PI"), 0);
    int32_t size = 0;
    ASSERT_EQ(qvGetUserFunctionBodySize("f", &size), 0);
    EXPECT_EQ(size, static_cast<int32_t>(longBody.size() + 1));
    std::vector<char> body(static_cast<std::size_t>(size), '#');
    char* bodies[] = {body.data()};
    ASSERT_EQ(qvGetUserFunctions(nullptr, bodies), 0);
    EXPECT_EQ(std::string(body.data()), longBody);
    ASSERT_EQ(qvGetUserFunctionBodySize("c", &size), 0);
    EXPECT_EQ(size, 5);  // "2*PI" and its terminator
    EXPECT_EQ(qvGetUserFunctionBodySize("nosuch", &size), 257);
    EXPECT_EQ(qvGetUserFunctionBodySize("", nullptr), 257);
}

struct CheckPlaceCase {
    const char* text;
    int32_t status;
    const char* statement;
    int32_t offset;  // in the checked statement's text, blanks removed
    const char* name;
};

// The pack holds "a=1;b=a+1" and the function g(x).
const CheckPlaceCase kCheckPlaces[] = {
    {"c = 2 +* 3", 1038, "c", 2, ""},
    {"c = 1; d = nosuch(c)", 1035, "d", 0, "nosuch"},
    {"c = a; d = g(1, 2)", 1321, "d", 3, "g"},
    {"c = atan2(1)", 1038, "c", 7, "atan2"},
    {"c = a + b", 0, "", -1, ""},
    {"c", 775, "", -1, ""},  // before the parse: no place
};

TEST_F(Diagnostics, CheckKeepsWhereItFailed)
{
    ASSERT_EQ(qvDeclareFunction("g(x)=x"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=a+1;z=1/0"), 0);
    for (const CheckPlaceCase& c : kCheckPlaces) {
        SCOPED_TRACE(c.text);
        // An evaluation's failure first: the check's own record replaces it.
        ASSERT_EQ(evaluateAndWait("P", "z"), 1027);
        ASSERT_EQ(qvCheckExpression(0, "P", c.text), c.status);
        Failure failure = readFailure();
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.statement, c.statement);
        EXPECT_EQ(failure.offset, c.offset);
        EXPECT_EQ(failure.name, c.name);
    }
    // And the next evaluation's record replaces the check's.
    ASSERT_EQ(qvCheckExpression(0, "P", "c = 2 +* 3"), 1038);
    ASSERT_EQ(evaluateAndWait("P", "z"), 1027);
    EXPECT_EQ(readFailure().statement, "z");
}

struct WarningCase {
    const char* text;
    int32_t status;
    int32_t warning;
    const char* name;
};

// The pack holds "x1=2".
const WarningCase kWarnings[] = {
    {"x1y = 3", 0, 784, "x1y"},   // read as x1*(y=3): it parses, and x1y never gets a value
    {"a = 1; x1y = a", 0, 784, "x1y"},
    {"x_1a = 1", 1035, 784, "x_1a"},  // the warning tells why x_1 is unknown
    {"b2c3 = 1; d4e = 2", 1035, 784, "b2c3"},
    {"ab_c2 = 1; _x9 = ab_c2", 0, 0, ""},
    {"c = 2 +* 3", 1038, 0, ""},
    {"x1y", 775, 0, ""},  // no statement: no name to warn of
};

TEST_F(Diagnostics, CheckWarnsOfANameReadAsSeveral)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "x1=2"), 0);
    char name[QV_SLOT_SIZE] = "untouched";
    EXPECT_EQ(qvGetCheckWarning(name), 0);  // no check yet
    for (const WarningCase& c : kWarnings) {
        SCOPED_TRACE(c.text);
        std::strcpy(name, "untouched");
        EXPECT_EQ(qvCheckExpression(0, "P", c.text), c.status);
        EXPECT_EQ(qvGetCheckWarning(name), c.warning);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(qvGetCheckWarning(nullptr), c.warning);
    }
    // Adding keeps its status: such a name is a valid name.
    EXPECT_EQ(qvAddExpression(0, "P", "x1y=3"), 0);
    EXPECT_STREQ(qvGetStatusText(784),
                 "A statement name reads as several names in expressions: letters and underscores "
                 "first, digits last.");
}

TEST_F(Diagnostics, ExpressionTextIsTheStoredText)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a = 1 + 2 E+3; b = sin( a )\t+ * 2"), 0);
    int32_t size = -1;
    ASSERT_EQ(qvGetExpressionTextSize(0, "P", "a", &size), 0);
    EXPECT_EQ(size, 6);  // "1+2E3" and its terminator
    std::vector<char> text(static_cast<std::size_t>(size), '#');
    ASSERT_EQ(qvGetExpressionText(0, "P", "a", text.data(), size), 0);
    EXPECT_STREQ(text.data(), "1+2E3");
    // The failure offset counts in that text.
    ASSERT_EQ(evaluateAndWait("P", "b"), 1038);
    Failure failure = readFailure();
    ASSERT_EQ(qvGetExpressionTextSize(0, "P", "b", &size), 0);
    text.assign(static_cast<std::size_t>(size), '#');
    ASSERT_EQ(qvGetExpressionText(0, "P", "b", text.data(), size), 0);
    EXPECT_STREQ(text.data(), "sin(a)+*2");
    ASSERT_EQ(failure.statement, "b");
    EXPECT_EQ(text[static_cast<std::size_t>(failure.offset)], '*');
    // A short buffer receives the text cut short, terminated; none at all receives nothing.
    char shortBuffer[4] = "###";
    ASSERT_EQ(qvGetExpressionText(0, "P", "b", shortBuffer, 3), 0);
    EXPECT_STREQ(shortBuffer, "si");
    std::strcpy(shortBuffer, "###");
    EXPECT_EQ(qvGetExpressionText(0, "P", "b", shortBuffer, 0), 0);
    EXPECT_STREQ(shortBuffer, "###");
    EXPECT_EQ(qvGetExpressionText(0, "P", "b", nullptr, 10), 0);
    EXPECT_EQ(qvGetExpressionTextSize(0, "P", "b", nullptr), 0);
    EXPECT_EQ(qvGetExpressionText(0, "P", "c", shortBuffer, 3), 773);
    EXPECT_EQ(qvGetExpressionTextSize(0, "P", "c", &size), 773);
    EXPECT_EQ(qvGetExpressionText(0, "Q", "a", shortBuffer, 3), 257);
    EXPECT_EQ(qvGetExpressionTextSize(0, "Q", "a", &size), 257);
    EXPECT_STREQ(shortBuffer, "###");
}

}  // namespace
