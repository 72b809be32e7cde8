// Exports of the numeral conversions between bases and to and from Gray code.
#include <algorithm>
#include <cstring>

#include "api/guard.h"
#include "convert/base_gray.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Copies a written numeral and its NUL into the host's buffer; a null buffer receives nothing.
void deliver(const NumeralText& text, char* output) noexcept
{
    if (output == nullptr) return;
    const auto end = std::find(text.begin(), text.end(), '\0');
    std::memcpy(output, text.data(), static_cast<std::size_t>(end - text.begin()) + 1);
}

}  // namespace
}  // namespace zuzizi

extern "C" {

QV_API int32_t qvBaseNumConvers(const char* input, int32_t inputBase, char* output,
                                int32_t outputBase, int32_t width)
{
    return zuzizi::readGuarded([&](zuzizi::Workspace&) {
        zuzizi::ErrorCode status = zuzizi::ErrorCode::kOk;
        zuzizi::NumeralText text{};
        if (!zuzizi::convertBase(zuzizi::hostString(input), inputBase, outputBase, width, text,
                                 status)) {
            return status;
        }
        zuzizi::deliver(text, output);
        return zuzizi::ErrorCode::kOk;
    });
}

QV_API int32_t qvGrayConversion(const char* input, char* output, int32_t base, int32_t mode)
{
    return zuzizi::readGuarded([&](zuzizi::Workspace&) {
        zuzizi::ErrorCode status = zuzizi::ErrorCode::kOk;
        zuzizi::NumeralText text{};
        if (!zuzizi::convertGray(zuzizi::hostString(input), base, mode, text, status)) {
            return status;
        }
        zuzizi::deliver(text, output);
        return zuzizi::ErrorCode::kOk;
    });
}

}  // extern "C"
