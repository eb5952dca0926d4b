#pragma once
// The order of query results: items ordered by their value for one property key (texts by
// case-insensitive rank), the per-key ordered item lists kept in the sort-order cache, and the
// result worker that hands the ordered items out. Everything but a finished worker is used
// under the database mutex; a worker is read-only and may be read from any thread.

#include "sound/db/ItemMask.h"
#include "sound/db/Query.h"
#include "sound/db/Value.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace OVN::DB {

struct SortCriterion {
    int32_t key = -1;
    Value blank;
    int32_t descending = 0;
};
using SortCriteria = SharedList<SortCriterion>;

// The strict order of items by one property key (-1: item index order).
class ItemOrder {
public:
    int32_t key = -1;
    Value blank;

    bool less(uint32_t a, uint32_t b) const;
    // The item's entry for the key, through the per-key memo.
    int32_t entryOf(uint32_t item) const;

private:
    bool isBlank(int32_t entry, const Value& value) const;
};

struct SortedItems {
    SortedItems();
    ItemOrder order;
    std::vector<uint32_t> items; // sorted by order
    ItemMask covered;            // the items the list holds

    // items: ascending item indices not yet in the list.
    void insertItems(std::vector<uint32_t> newItems);
    void removeItem(uint32_t item);
};

class VectorWorker final : public Query::Vector::Worker {
public:
    VectorWorker(const ItemMask& result, const SortCriteria& criteria);
    Item at(int32_t position) const override;
    int32_t size() const override;
    int32_t indexOf(Item item) const override;

private:
    int32_t m_descending = 0;
    std::vector<uint32_t> m_items;
    std::vector<std::pair<uint32_t, uint32_t>> m_positions; // (item, position), by item
};

void refreshTextRanks();
// The (upper-case text, row) pairs of the text rows from first on: 1 when there were such rows,
// 0 when there were exactly first rows, -1 when fewer.
int collectUpperCaseTexts(int32_t first, std::vector<std::pair<std::string, int32_t>>& out);
// The text row of a text entry, else -1.
int32_t textIndexOfEntry(int32_t entry);
// Drops an item's memo entries (the item changed).
void forgetItemEntries(uint32_t item);
// Drops the text ranks and the memo (the database closed).
void resetOrderingState();

} // namespace OVN::DB
