// Checks readBackNumber against the text round trip on many random bit patterns, on every core
// given: "%.15G" of the C library in the C locale, read back as the parse reads it (the literal
// before "E" correctly rounded, then scaled by pow(10, exponent)). Also checks that formatNumber
// writes that text. Half the patterns are wholly random, half have an exponent of 2^-17..2^50.
// Usage: round_trip_check [patterns, default 1e9] [threads, default 6] [seed]
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "workspace/number_text.h"

namespace {

using zuzizi::ErrorCode;

// The C library's text of `value` without "+", and the value and status the parse reads from it.
bool textRoundTrip(double value, char* text, std::size_t size, double& result, int& status)
{
    char raw[64];
    int length = std::snprintf(raw, sizeof raw, "%.15G", value);
    std::size_t out = 0;
    for (int i = 0; i < length && out + 1 < size; ++i) {
        if (raw[i] != '+') text[out++] = raw[i];
    }
    text[out] = '\0';
    std::string_view view(text, out);
    std::size_t mark = view.find('E');
    const char* literalEnd = text + (mark == std::string_view::npos ? out : mark);
    auto [stop, error] = std::from_chars(text, literalEnd, result);
    if (error != std::errc() || stop != literalEnd) return false;
    if (mark != std::string_view::npos) {
        int exponent = 0;
        std::from_chars(text + mark + 1, text + out, exponent);
        result = result * std::pow(10.0, static_cast<double>(exponent));
    }
    status = std::isinf(result) ? (result < 0 ? 1024 : 1025) : 0;
    return true;
}

std::atomic<std::uint64_t> checked{0};
std::atomic<std::uint64_t> differences{0};

void checkPatterns(std::uint64_t count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uint64_t done = 0;
    char text[64];
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t bits = random();
        // Every other pattern has its exponent field drawn from 2^-17..2^50, where most values
        // a host sets lie and the text has no exponent.
        if ((i & 1) != 0) {
            std::uint64_t field = 1023 - 17 + (bits >> 52) % 68;
            bits = (bits & ((1ULL << 52) - 1)) | (field << 52) | (bits & (1ULL << 63));
        }
        double value = std::bit_cast<double>(bits);
        if (!std::isfinite(value)) continue;
        ++done;
        double expected = 0.0;
        int expectedStatus = 0;
        bool textual = textRoundTrip(value, text, sizeof text, expected, expectedStatus);
        double result = 0.0;
        ErrorCode status = ErrorCode::kOk;
        bool read = zuzizi::readBackNumber(value, result, status);
        zuzizi::NumberBuffer buffer;
        bool same =
            textual && read &&
            std::bit_cast<std::uint64_t>(result) == std::bit_cast<std::uint64_t>(expected) &&
            static_cast<int>(status) == expectedStatus &&
            zuzizi::formatNumber(value, buffer) == std::string_view(text);
        if (!same && differences.fetch_add(1) < 10) {
            std::fprintf(stderr, "difference at %a (%s): %a status %d\n", value, text, result,
                         static_cast<int>(status));
        }
    }
    checked += done;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t patterns = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000000ULL;
    unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 6;
    std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261225;
    if (threads == 0) threads = 1;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        std::uint64_t share = patterns / threads + (t < patterns % threads ? 1 : 0);
        workers.emplace_back(checkPatterns, share, seed + t * 0x9E3779B97F4A7C15ULL);
    }
    for (std::thread& worker : workers) worker.join();
    std::printf("%llu finite patterns of %llu checked, %llu differences\n",
                static_cast<unsigned long long>(checked.load()),
                static_cast<unsigned long long>(patterns),
                static_cast<unsigned long long>(differences.load()));
    return differences.load() == 0 ? 0 : 1;
}
