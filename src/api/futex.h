// A word that threads wait on in the kernel until another changes it: the Linux futex, private to
// the process.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zuzizi {

// Waits while `word` holds `expected`, at most until `deadline`; returns early on a wake, a
// signal, or a value other than `expected` (checked by the kernel before it sleeps). The caller
// looks at the word again: a return says nothing of why.
void waitOnWord(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::chrono::steady_clock::time_point deadline) noexcept;

// As waitOnWord, with no deadline.
void waitOnWord(const std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept;

// Wakes one thread waiting on `word`.
void wakeOneOnWord(const std::atomic<std::uint32_t>& word) noexcept;

}  // namespace zuzizi
