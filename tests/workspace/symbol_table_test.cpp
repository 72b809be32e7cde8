// Symbol tables: order, uniqueness, removal and copying.
#include "workspace/symbol_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuzizi {
namespace {

// Checks a table of named symbols that is searched by name but walked in order of insertion. This
// helper turns that walk into a list of names, so tests can compare order and content at once.
// insert, remove and lookup report refusals through a status, while find only returns null.
std::vector<std::string> namesOf(const SymbolTable& table)
{
    std::vector<std::string> names;
    for (const Symbol& symbol : table) names.push_back(symbol.name);
    return names;
}

TEST(SymbolTable, InsertKeepsOrderAndRefusesDuplicates)
{
    SymbolTable table;
    ErrorCode status = ErrorCode::kOk;
    ASSERT_NE(table.insert("b", TokenKind::VAR, 1.0, status), nullptr);
    ASSERT_NE(table.insert("a", TokenKind::VAR, 2.0, status), nullptr);
    // The refused duplicate must leave the first entry as it was, so b still holds 1.0 and not
    // 9.0.
    EXPECT_EQ(table.insert("b", TokenKind::VAR, 9.0, status), nullptr);
    EXPECT_EQ(toInt(status), 512);
    EXPECT_EQ(std::get<double>(table.find("b")->value), 1.0);
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(table.lookup("B", status), nullptr);  // case-sensitive
    EXPECT_EQ(toInt(status), 513);
}

TEST(SymbolTable, RemoveThenInsertAppendsAfterNewTail)
{
    SymbolTable table;
    ErrorCode status = ErrorCode::kOk;
    for (const char* name : {"x", "y", "z"}) table.insert(name, TokenKind::VAR, 0.0, status);
    // z is the last entry, so its removal has to make y the tail again; otherwise w would be
    // appended behind an entry that is gone.
    EXPECT_TRUE(table.remove("z", status));
    EXPECT_FALSE(table.remove("z", status));
    EXPECT_EQ(toInt(status), 513);
    table.insert("w", TokenKind::VAR, 0.0, status);
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"x", "y", "w"}));
    EXPECT_TRUE(table.remove("x", status));
    EXPECT_TRUE(table.remove("y", status));
    EXPECT_TRUE(table.remove("w", status));
    EXPECT_TRUE(table.empty());
}

TEST(SymbolTable, CopyReplacesDestination)
{
    SymbolTable source;
    SymbolTable destination;
    ErrorCode status = ErrorCode::kOk;
    source.insert("p", TokenKind::VAR, 3.0, status);
    source.insert("f", TokenKind::UFUNC1, std::monostate{}, status);
    destination.insert("old", TokenKind::VAR, 1.0, status);
    ASSERT_TRUE(destination.copyFrom(source, status));
    EXPECT_EQ(namesOf(destination), (std::vector<std::string>{"p", "f"}));
    EXPECT_EQ(destination.find("f")->kind, TokenKind::UFUNC1);
    // Copying replaces instead of merging, so an empty source leaves an empty destination.
    ASSERT_TRUE(destination.copyFrom(SymbolTable{}, status));
    EXPECT_TRUE(destination.empty());
}

TEST(SymbolTable, ExponentOperatorIsReserved)
{
    EXPECT_TRUE(isReservedName("E"));
    for (const char* name : {"e", "E1", "EE", "x"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(isReservedName(name));
    }
}

TEST(SymbolTable, FindsNamesOfEveryLength)
{
    SymbolTable table;
    ErrorCode status = ErrorCode::kOk;
    // Each value is its name's length, so a lookup that confused two lengths would return a
    // visibly wrong number. 128 is the longest name the name rule accepts.
    for (std::size_t length : {1, 2, 9, 62, 63, 64, 128}) {
        table.insert(std::string(length, 'n'), TokenKind::VAR, double(length), status);
    }
    for (std::size_t length : {1, 2, 9, 62, 63, 64, 128}) {
        SCOPED_TRACE(length);
        const Symbol* symbol = table.find(std::string(length, 'n'));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(std::get<double>(symbol->value), double(length));
        // Equal length is not enough for a match; the characters must be compared too.
        EXPECT_EQ(table.find(std::string(length, 'm')), nullptr);
    }
    EXPECT_EQ(table.find(std::string(65, 'n')), nullptr);  // same length class as 63 and 64
    EXPECT_EQ(table.find(std::string(3, 'n')), nullptr);
    table.clear();
    EXPECT_EQ(table.find("n"), nullptr);
    // After clear the table has to accept a name it held before, without reporting a duplicate.
    table.insert("n", TokenKind::VAR, 1.0, status);
    EXPECT_NE(table.find("n"), nullptr);
}

}  // namespace
}  // namespace zuzizi
