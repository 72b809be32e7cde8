// The name index of a pack's statements: open addressing over one flat array, so that a lookup
// touches one or two cache lines and an entry costs no allocation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string_view>

namespace zuzizi {

struct Expression;

// Maps the name of each statement to its list node. Linear probing at a load of at most three
// quarters; erasing shifts the entries that follow back into place, so no slot is ever a
// tombstone. The names are read from the nodes, which must outlive their entries.
class StatementIndex {
public:
    using Node = std::list<Expression>::iterator;

    StatementIndex() = default;
    StatementIndex(const StatementIndex&) = delete;
    StatementIndex& operator=(const StatementIndex&) = delete;
    StatementIndex(StatementIndex&& other) noexcept { swap(other); }
    StatementIndex& operator=(StatementIndex&& other) noexcept
    {
        StatementIndex(std::move(other)).swap(*this);
        return *this;
    }

    [[nodiscard]] std::size_t size() const noexcept { return count_; }
    [[nodiscard]] bool empty() const noexcept { return count_ == 0; }

    // True with the node of `name` in `node`, or false.
    [[nodiscard]] bool find(std::string_view name, Node& node) const noexcept;

    // Makes room for `count` entries in all. Throws std::bad_alloc and then changes nothing.
    void reserve(std::size_t count);

    // Enters `node`, whose name is not in the index. Throws std::bad_alloc and then changes
    // nothing.
    void insert(Node node);

    // Removes the entry of `name`, when there is one.
    void erase(std::string_view name) noexcept;

    // Removes every entry and gives back the storage.
    void clear() noexcept;

    void swap(StatementIndex& other) noexcept
    {
        slots_.swap(other.slots_);
        std::swap(capacity_, other.capacity_);
        std::swap(count_, other.count_);
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        bool used = false;
        Node node{};
    };

    [[nodiscard]] std::size_t mask() const noexcept { return capacity_ - 1; }
    // The slot of `name`, or of the empty slot where its probe ends.
    [[nodiscard]] std::size_t probe(std::string_view name, std::uint32_t hash) const noexcept;
    void place(Node node, std::uint32_t hash) noexcept;
    void rehash(std::size_t capacity);

    std::unique_ptr<Slot[]> slots_;
    std::size_t capacity_ = 0;  // a power of two, or 0
    std::size_t count_ = 0;
};

}  // namespace zuzizi
