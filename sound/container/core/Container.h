#pragma once
// The child list of an item: (key, owned item) entries in insertion order, keys unique, and
// its stored form (version, count, then key, domain, kind and record of each child). Used by
// one thread at a time.

#include "sound/container/core/Status.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class Item;
class ReadContext;
class WriteContext;

class Container {
public:
    struct Entry {
        uint32_t key;
        std::unique_ptr<Item> item;
    };

    Container();
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    uint32_t size() const { return static_cast<uint32_t>(m_entries.size()); }
    bool empty() const { return m_entries.empty(); }
    const Entry& at(uint32_t index) const { return m_entries[index]; }
    bool containsKey(uint32_t key) const { return m_keys.count(key) != 0; }
    // The first child with the key, or nothing.
    Item* find(uint32_t key) const;
    // The list position of the child, or -1.
    int64_t indexOf(const Item* item) const;

    // Appends under the key when no child holds it; takes the item only on success.
    bool append(uint32_t key, std::unique_ptr<Item>& item);
    // Takes the entry out of the list and hands its item back.
    std::unique_ptr<Item> remove(uint32_t index);
    // Moves the entry at `from` so that it stands at position `to` (both below the size).
    void move(uint32_t from, uint32_t to);
    void clear();

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

    // u32 1, u32 count, then per child key, domain id, kind id and its tree; stops at the first
    // child whose status is above 1.
    Status writeChildren(GP::Stream& stream, WriteContext& context) const;
    // Replaces the list by the stored one; children are made through the installed factory
    // (generic items for unknown kinds). The first child of a repeated key wins.
    Status readChildren(Item& owner, GP::Stream& stream, ReadContext& context);

private:
    std::vector<Entry> m_entries;
    std::set<uint32_t> m_keys;
};

} // namespace OVN::SOUND
