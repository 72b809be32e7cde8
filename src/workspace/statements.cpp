// Statements of a pack: lookup and text replacement.
#include "workspace/statements.h"

#include <new>

namespace zuzizi {

Expression* findExpression(Pack& pack, std::string_view name) noexcept
{
    for (Expression& statement : pack.expressions) {
        if (statement.name == name) return &statement;
    }
    return nullptr;
}

Expression* statementAt(Pack& pack, std::size_t position) noexcept
{
    if (position == 0 || position > pack.expressions.size()) return nullptr;
    auto statement = pack.expressions.begin();
    std::advance(statement, position - 1);
    return &*statement;
}

bool setExpressionText(Expression& statement, std::string_view text, ErrorCode& status) noexcept
{
    try {
        statement.text.assign(text);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
