// The runner's loop over the items of a series.
#include "evaluation/series.h"

#include <limits>
#include <new>

#include "base/runtime.h"
#include "evaluation/compiled_tier.h"
#include "evaluation/driver.h"
#include "workspace/number_text.h"
#include "workspace/statements.h"

namespace zuzizi {

void fillSlot(DataSlot& slot, double value) noexcept
{
    // What the parse reads back from the value's "%.15G" text, without the text; an item's value
    // is always finite.
    if (!readBackNumber(value, slot.value, slot.status)) slot.status = ErrorCode::kNotANumber;
}

bool SeriesRunner::prepare(ErrorCode& status)
{
    slot_ = nullptr;
    program_ = prepareProgram(pack_, functionPacks_, target_.name, spare_, status);
    if (program_ == nullptr) return false;
    for (DataSlot& slot : program_->slots) {
        if (slot.statement == &variable_) slot_ = &slot;
    }
    return true;
}

// The program compiled for the pack as it is: within a series only the swept statement's number
// and the symbol tables (variables an item creates) can change, and the slot holds the number.
bool SeriesRunner::current() const noexcept
{
    return program_ != nullptr && program_->symbolsVersion == pack_.symbols.version() &&
           program_->functionsVersion == functionPacks_.symbols.version();
}

ErrorCode SeriesRunner::runItem(const SeriesItems& items, std::int32_t index) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    bool evaluated = false;
    try {
        if (current() || prepare(status)) {
            if (slot_ != nullptr) fillSlot(*slot_, items.values[index]);
            evaluated =
                runProgram(*program_, pack_, functionPacks_, evaluationCalls(), nullptr, status);
        }
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    if (!evaluated && status == ErrorCode::kOk) status = ErrorCode::kOutOfMemory;
    items.results[index] = evaluated ? target_.value : std::numeric_limits<double>::quiet_NaN();
    items.statuses[index] = toInt(status);
    return status;
}

bool SeriesRunner::runItems(const SeriesItems& items, std::int32_t begin, std::int32_t end,
                            std::int32_t& next) noexcept
{
    for (std::int32_t index = begin; index < end; ++index) {
        // Plain arithmetic never looks at the stop flag, so the loop looks between its items.
        if (stopRequested()) {
            next = index;
            return false;
        }
        if (runItem(items, index) == ErrorCode::kStopped && stopRequested()) {
            next = index + 1;
            return false;
        }
    }
    next = end;
    return true;
}

bool SeriesRunner::settle(double value, ErrorCode& status) noexcept
{
    NumberBuffer buffer;
    const std::string_view text = formatNumber(value, buffer);
    if (!setExpressionText(variable_, text, status)) {
        release();
        return false;
    }
    // The program's slot ends as reading the new text would leave it, whichever item it held.
    try {
        if ((current() || prepare(status)) && slot_ != nullptr) {
            slot_->text.assign(text);
            fillSlot(*slot_, value);
        }
    } catch (const std::bad_alloc&) {
        release();
    }
    status = ErrorCode::kOk;
    return true;
}

void SeriesRunner::release() noexcept
{
    // The slot held the numbers of the items while its text stayed; an empty text matches no
    // statement, so the next evaluation reads the slot again from the statement's text.
    if (slot_ != nullptr) slot_->text.clear();
    slot_ = nullptr;
    program_ = nullptr;
}

}  // namespace zuzizi
