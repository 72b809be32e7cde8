// Where a failure of a parse lies in the statements of the pack it parsed.
#include "language/failure_report.h"

#include <algorithm>

namespace zuzizi {

void locateFailure(const Pack& pack, std::string_view target, const FailureReport& report,
                   FailureLocation& where)
{
    where.name = report.name;
    if (report.offset == kNoOffset) return;
    std::size_t start = 0;
    for (const Expression& statement : pack.expressions) {
        std::size_t textStart = start + statement.name.size() + 1;
        std::size_t next = textStart + statement.text.size() + 1;
        if (report.offset < next || statement.name == target) {
            where.statement = statement.name;
            // Only a statement name the lexer splits puts a token before the text: no offset.
            if (report.offset + 1 < textStart) return;
            std::size_t within = report.offset > textStart ? report.offset - textStart : 0;
            where.offset = static_cast<std::int32_t>(std::min(within, statement.text.size()));
            return;
        }
        start = next;
    }
}

}  // namespace zuzizi
