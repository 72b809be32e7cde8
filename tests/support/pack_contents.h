// Reads a pack's statements back as (name, text) pairs, in order, for comparison in tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "workspace/pack.h"

namespace zuzizi {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

inline NamedTexts statementsOf(const Pack& pack)
{
    NamedTexts result;
    for (const Expression& statement : pack.expressions) {
        result.emplace_back(statement.name, statement.text);
    }
    return result;
}

}  // namespace zuzizi
