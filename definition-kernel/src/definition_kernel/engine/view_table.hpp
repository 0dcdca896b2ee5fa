#pragma once
// A hash table keyed by text views, stored flat: dependency walks look up every id several times,
// and node-based tables spend most of that time allocating and chasing nodes.

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace definition_kernel {

// The viewed texts must outlive the table.
template <class Value>
class ViewTable {
 public:
  explicit ViewTable(std::size_t expected = 0) { rehash(capacity_for(expected)); }

  // The value under `key`, inserting `value` first when there is none; true when inserted.
  std::pair<Value*, bool> try_emplace(std::string_view key, Value value) {
    if (2 * (size_ + 1) > slots_.size()) rehash(2 * slots_.size());
    std::size_t hash = std::hash<std::string_view>{}(key);
    Slot& slot = slots_[probe(key, hash)];
    if (slot.used) return {&slot.value, false};
    slot = Slot{hash, key, std::move(value), true};
    ++size_;
    return {&slot.value, true};
  }

  const Value* find(std::string_view key) const {
    const Slot& slot = slots_[probe(key, std::hash<std::string_view>{}(key))];
    return slot.used ? &slot.value : nullptr;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::string_view key;
    Value value{};
    bool used = false;
  };

  static std::size_t capacity_for(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    return capacity;
  }

  // The slot holding `key`, or the empty slot where it belongs (linear probing; never full).
  std::size_t probe(std::string_view key, std::size_t hash) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.used || (slot.hash == hash && slot.key == key)) return i;
    }
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (auto& slot : old) {
      if (slot.used) slots_[probe(slot.key, slot.hash)] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace definition_kernel
