// The name index of a pack's statements: linear probing with backward-shift erasure.
#include "workspace/statement_index.h"

#include <new>
#include <utility>

#include "workspace/expression.h"
#include "workspace/symbol_table.h"

namespace zuzizi {
namespace {

// Folds the upper half of the hash into the lower, since the mask keeps only low bits.
std::uint32_t hashOf(std::string_view name) noexcept
{
    const std::uint64_t full = NameHash{}(name);
    return static_cast<std::uint32_t>(full ^ (full >> 32));
}

}  // namespace

// Needs a nonzero capacity. The loop ends because a quarter of the slots or more stay free.
std::size_t StatementIndex::probe(std::string_view name, std::uint32_t hash) const noexcept
{
    std::size_t slot = hash & mask();
    while (slots_[slot].used) {
        // Comparing the stored hashes first avoids reading the node's name on most mismatches.
        if (slots_[slot].hash == hash && slots_[slot].node->name == name) return slot;
        slot = (slot + 1) & mask();
    }
    return slot;
}

bool StatementIndex::find(std::string_view name, Node& node) const noexcept
{
    if (count_ == 0) return false;
    const Slot& slot = slots_[probe(name, hashOf(name))];
    if (!slot.used) return false;
    node = slot.node;
    return true;
}

void StatementIndex::place(Node node, std::uint32_t hash) noexcept
{
    std::size_t slot = hash & mask();
    while (slots_[slot].used) slot = (slot + 1) & mask();
    slots_[slot] = Slot{hash, true, node};
    ++count_;
}

void StatementIndex::rehash(std::size_t capacity)
{
    // The allocation, the one step that can throw, comes before any member changes.
    std::unique_ptr<Slot[]> fresh(new Slot[capacity]);
    std::unique_ptr<Slot[]> old = std::move(slots_);
    const std::size_t oldCapacity = capacity_;
    slots_ = std::move(fresh);
    capacity_ = capacity;
    // place() counts each entry again, using stored hashes, so no name is read.
    count_ = 0;
    for (std::size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].used) place(old[i].node, old[i].hash);
    }
}

void StatementIndex::reserve(std::size_t count)
{
    // At most three quarters of the slots are used.
    std::size_t capacity = capacity_ == 0 ? 8 : capacity_;
    while (capacity / 4 * 3 < count) capacity *= 2;
    // Eight slots take 6 entries; a seventh doubles them to 16, which take 12. The table never
    // shrinks here.
    if (capacity != capacity_) rehash(capacity);
}

void StatementIndex::insert(Node node)
{
    reserve(count_ + 1);
    place(node, hashOf(node->name));
}

// The probe reads names through the nodes, so erase the entry before its node is destroyed.
void StatementIndex::erase(std::string_view name) noexcept
{
    if (count_ == 0) return;
    std::size_t hole = probe(name, hashOf(name));
    if (!slots_[hole].used) return;
    // Each later entry of the run moves into the hole unless its home lies cyclically after the
    // hole and at or before the entry itself.
    for (std::size_t next = (hole + 1) & mask(); slots_[next].used; next = (next + 1) & mask()) {
        const std::size_t home = slots_[next].hash & mask();
        // With 8 slots, hole 7 and next 0, an entry with home 7 moves back, while one with home 0
        // stays.
        const bool staysPut = hole <= next ? (hole < home && home <= next)
                                           : (hole < home || home <= next);
        if (staysPut) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = Slot{};
    --count_;
}

void StatementIndex::clear() noexcept
{
    slots_.reset();
    capacity_ = 0;
    count_ = 0;
}

}  // namespace zuzizi
