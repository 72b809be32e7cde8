// The items of a series in the runner's own loop: the target's program is prepared once, and an
// item only puts its value into the data slot of the swept statement and runs the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/error_code.h"
#include "evaluation/program.h"
#include "workspace/pack.h"

namespace zuzizi {

// The host's arrays of a series: `count` values in, one result and one status out per value.
struct SeriesItems {
    const double* values = nullptr;
    std::int32_t count = 0;
    double* results = nullptr;
    std::int32_t* statuses = nullptr;
};

// Runs the items of a series on one pack: what qvSetExpressionCte of the swept statement followed
// by an evaluation up to the target does, without the text. The swept statement is a number text
// (set before the first item), so the program holds it as a data slot; each item writes into that
// slot the value and status its "%.15G" text reads back as. The program is prepared again only
// when a symbol table it was compiled against has changed. The workspace must not change between
// items except through them.
class SeriesRunner {
public:
    SeriesRunner(Pack& pack, FunctionPacks& functionPacks, Expression& target,
                 Expression& variable) noexcept
        : pack_(pack), functionPacks_(functionPacks), target_(target), variable_(variable)
    {
    }

    // Item `index`: its status, and the target's value (NaN on failure) and status stored.
    ErrorCode runItem(const SeriesItems& items, std::int32_t index) noexcept;

    // The items from `begin` up to `end` in order. A stop requested before an item, or one that
    // ended an item, ends the run: false, with `next` the first item not begun. True otherwise.
    [[nodiscard]] bool runItems(const SeriesItems& items, std::int32_t begin, std::int32_t end,
                                std::int32_t& next) noexcept;

    // Writes `value` as the swept statement's text, as the series leaves it, and leaves the
    // program's slot as reading that text would. kOutOfMemory when the text cannot be stored.
    [[nodiscard]] bool settle(double value, ErrorCode& status) noexcept;

    // Lets go of the program: its slot will be read again from the statement's text. Needed
    // before anything else prepares the pack's programs, which may replace this one.
    void release() noexcept;

private:
    bool prepare(ErrorCode& status);
    [[nodiscard]] bool current() const noexcept;

    Pack& pack_;
    FunctionPacks& functionPacks_;
    Expression& target_;
    Expression& variable_;
    Program* program_ = nullptr;
    std::unique_ptr<Program> spare_;
    // Of the swept statement. Every statement of the compiled prefix whose text is a number is a
    // data slot, so there is none only when the statement lies beyond the target.
    DataSlot* slot_ = nullptr;
};

// Puts into `slot` the value and status the "%.15G" text of `value` reads back as.
void fillSlot(DataSlot& slot, double value) noexcept;

}  // namespace zuzizi
