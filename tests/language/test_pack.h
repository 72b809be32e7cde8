// A pack with its user functions, built directly, for the grammar and driver tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "evaluation/driver.h"
#include "language/parser.h"
#include "workspace/pack.h"

namespace zuzizi::fixture {

// Stand-ins for built-ins of every kind, held in the pack's table under names no catalogue uses.
inline std::int32_t lastIntegerArgument = 0;
// Doubles its argument, so a result can't be mistaken for the input: 3 gives 6. It writes kOk
// itself, replacing whatever status the caller held.
inline double testDouble(double x, ErrorCode& status)
{
    status = ErrorCode::kOk;
    return 2 * x;
}
// The order of the arguments shows in the result: (5, 3) gives 2, while (3, 5) gives -2.
inline double testDifference(double x, double y, ErrorCode& status)
{
    status = ErrorCode::kOk;
    return x - y;
}
inline double testPowerInt(double x, std::int32_t n, ErrorCode& status)
{
    status = ErrorCode::kOk;
    // Kept so that a test can see which integer reached the function. The variable is shared by
    // every pack and nothing here resets it, so it holds the value of the latest call.
    lastIntegerArgument = n;
    return x * n;
}
// The third argument stands apart from the other two: (2, 3, 4) gives 10, but (4, 3, 2) gives 14.
inline double testMultiplyAdd(double x, double y, double z, ErrorCode& status)
{
    status = ErrorCode::kOk;
    return x * y + z;
}
// Fails for every argument. The 0 it returns carries no meaning; the status is the outcome.
inline double testFailing(double, ErrorCode& status)
{
    status = ErrorCode::kAcosecDomain;
    return 0;
}

struct TestPack {
    FunctionPacks functionPacks;
    Pack pack;

    TestPack()
    {
        pack.name.push_back('P');
        pack.isNamed = true;
        insert(pack, "tDouble", TokenKind::FNCT1, BuiltInFn1{testDouble});
        insert(pack, "tFail", TokenKind::FNCT1, BuiltInFn1{testFailing});
        insert(pack, "tDiff", TokenKind::FNCT2, BuiltInFn2{testDifference});
        insert(pack, "tPowInt", TokenKind::FNCTRI, BuiltInFnRealInt{testPowerInt});
        insert(pack, "tMulAdd", TokenKind::FNCT3, BuiltInFn3{testMultiplyAdd});
    }

    // A void function because ASSERT_NE leaves by a plain return, which a constructor can't
    // contain. A refused insertion is therefore reported here, and the constructor carries on with
    // the next name.
    static void insert(Pack& target, std::string_view name, TokenKind kind, SymbolValue value)
    {
        ErrorCode status = ErrorCode::kOk;
        ASSERT_NE(target.symbols.insert(name, kind, value, status), nullptr) << name;
    }

    // Parses `text` over the pack; the status as a number.
    int evaluate(std::string_view text)
    {
        ErrorCode status = ErrorCode::kOk;
        bool succeeded = parseAndEvaluate(evaluationCalls(), functionPacks, pack, text, status);
        // The returned flag and the status must tell the same story, whichever of them a test goes
        // on to look at.
        EXPECT_EQ(succeeded, status == ErrorCode::kOk);
        return toInt(status);
    }

    bool has(std::string_view name) const { return pack.symbols.find(name) != nullptr; }

    // Gives -12345.0 both for a missing name and for a symbol that holds no double. Only the
    // missing name is also recorded as a test failure.
    double value(std::string_view name) const
    {
        const Symbol* symbol = pack.symbols.find(name);
        EXPECT_NE(symbol, nullptr) << name;
        if (symbol == nullptr) return -12345.0;
        const double* number = std::get_if<double>(&symbol->value);
        return number != nullptr ? *number : -12345.0;
    }

    // Appends the statement without parsing its text or entering its name in the symbol table.
    Expression& addStatement(std::string_view name, std::string_view text, double value = 0.0)
    {
        return pack.expressions.emplace_back(
            Expression{std::string(name), std::string(text), value});
    }

    // Declares a user function the way the workspace does: an internal pack of parameter
    // statements and a body statement, and its symbol in the table every pack consults.
    Pack& addFunction(std::string_view name, std::initializer_list<const char*> parameters,
                      std::string_view body, bool constant = false)
    {
        Pack built;
        built.kind = constant ? PackKind::kConstant : PackKind::kFunction;
        built.name = std::string(name);
        built.isNamed = true;
        for (const char* parameter : parameters) {
            built.expressions.push_back(Expression{parameter, "0", 0.0});
        }
        // The body comes after the parameter statements, under the reserved result name that tells
        // it apart from them.
        built.expressions.push_back(Expression{std::string(kResultName), std::string(body), 0});
        Pack& function = functionPacks.push_back(std::move(built));
        // The token code follows the parameter count: none gives 260, one 265, two 266 and three
        // 267. The constant flag changes only the pack's kind, not this code.
        TokenKind kind = static_cast<TokenKind>(
            parameters.size() == 0 ? 260 : 264 + static_cast<int>(parameters.size()));
        ErrorCode status = ErrorCode::kOk;
        EXPECT_NE(functionPacks.symbols.insert(name, kind, std::monostate{}, status), nullptr);
        return function;
    }
};

}  // namespace zuzizi::fixture
