// Fuzzes the numeral conversions: base conversion with a width, and Gray code both ways.
//
// Input: two bytes choosing the input base and the output base (each taken modulo 18, so 0, 1 and
// 17 stand for bases out of range), one byte choosing the width and the Gray direction, then the
// numeral up to the first NUL. Outputs are exact-size heap buffers, so any write past them shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"

namespace zuzizi::fuzz {
namespace {

constexpr std::int32_t kWidths[] = {8, 16, 32, 64, 0, 7, -8, 128};

// The output must be untouched on failure and a NUL-terminated numeral of the base on success.
void checkOutput(std::int32_t status, const char* output, std::size_t size, const char* before)
{
    checkStatus(status);
    if (status != 0) {
        if (std::memcmp(output, before, size) != 0) std::abort();
        return;
    }
    if (std::memchr(output, '\0', size) == nullptr) std::abort();
}

void run(const std::uint8_t* data, std::size_t size)
{
    startLibrary();
    if (size < 3) return;
    const std::int32_t inputBase = data[0] % 18;
    const std::int32_t outputBase = data[1] % 18;
    const std::int32_t width = kWidths[data[2] % 8];
    const std::int32_t mode = (data[2] & 8) != 0 ? -1 : 0;
    std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    input.resize(std::strlen(input.c_str()));

    constexpr std::size_t kNumeralSize = 65;
    auto output = std::make_unique<char[]>(kNumeralSize);
    std::memset(output.get(), 'q', kNumeralSize);
    auto before = std::make_unique<char[]>(kNumeralSize);
    std::memcpy(before.get(), output.get(), kNumeralSize);
    checkOutput(qvBaseNumConvers(input.c_str(), inputBase, output.get(), outputBase, width),
                output.get(), kNumeralSize, before.get());
    checkStatus(qvBaseNumConvers(input.c_str(), inputBase, nullptr, outputBase, width));

    constexpr std::size_t kGraySize = 33;
    auto gray = std::make_unique<char[]>(kGraySize);
    std::memset(gray.get(), 'q', kGraySize);
    auto grayBefore = std::make_unique<char[]>(kGraySize);
    std::memcpy(grayBefore.get(), gray.get(), kGraySize);
    checkOutput(qvGrayConversion(input.c_str(), gray.get(), inputBase, mode), gray.get(),
                kGraySize, grayBefore.get());
    checkStatus(qvGrayConversion(input.c_str(), nullptr, inputBase, mode));
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(data, size);
    return 0;
}
