#include "sound/db/Ordering.h"

#include "sound/db/Database.h"
#include "sound/db/Items.h"
#include "sound/db/Storage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace OVN::DB {

namespace {

// Process-wide ordering state, used under the database mutex.
struct OrderingState {
    std::vector<std::pair<std::string, int32_t>> sortedTexts; // (upper-case text, text row), by text
    std::vector<int32_t> ranks;                               // by text row
    std::map<int32_t, std::unordered_map<uint32_t, int32_t>> entryMemo; // key -> item -> entry
};

OrderingState& ordering()
{
    static OrderingState state;
    return state;
}

int32_t rankOf(int32_t textRow)
{
    const auto& ranks = ordering().ranks;
    if (textRow < 0 || static_cast<size_t>(textRow) >= ranks.size())
        return 0;
    return ranks[static_cast<size_t>(textRow)];
}

// Everything the order compares of one item, read once.
struct SortKey {
    uint32_t item = 0;
    bool blank = true;
    int tag = 0;
    int32_t rank = 0;
    Value value;
};

bool keyLess(const SortKey& a, const SortKey& b)
{
    if (a.blank || b.blank) {
        if (a.blank && b.blank)
            return a.item < b.item;
        return a.blank;
    }
    if (a.tag == Value::Text) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.item < b.item;
    }
    if (a.tag != b.tag)
        return a.tag < b.tag;
    if (a.value == b.value)
        return a.item < b.item;
    switch (a.tag) {
    case Value::Integer: return a.value.integer() < b.value.integer();
    case Value::Time: return a.value.dateTime().ticks < b.value.dateTime().ticks;
    case Value::TextList: {
        const auto& x = a.value.textList().items();
        const auto& y = b.value.textList().items();
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    }
    default: return a.item < b.item;
    }
}

} // namespace

int32_t ItemOrder::entryOf(uint32_t item) const
{
    auto& memo = ordering().entryMemo[key];
    if (auto it = memo.find(item); it != memo.end())
        return it->second;
    const int32_t entry = findItemProperty(static_cast<int32_t>(item), key);
    memo.emplace(item, entry);
    return entry;
}

bool ItemOrder::isBlank(int32_t entry, const Value& value) const
{
    return entry < 0 || (value.tag() == blank.tag() && value == blank);
}

namespace {

SortKey sortKeyOf(const ItemOrder& order, uint32_t item)
{
    SortKey key;
    key.item = item;
    const int32_t entry = order.entryOf(item);
    key.value = getPropertyValue(entry);
    key.blank = entry < 0 || (key.value.tag() == order.blank.tag() && key.value == order.blank);
    key.tag = key.value.tag();
    if (!key.blank)
        key.rank = rankOf(textIndexOfEntry(entry));
    return key;
}

} // namespace

bool ItemOrder::less(uint32_t a, uint32_t b) const
{
    if (key == -1)
        return a < b;
    return keyLess(sortKeyOf(*this, a), sortKeyOf(*this, b));
}

SortedItems::SortedItems()
{
    Storage* s = openStorage();
    covered = ItemMask(s ? static_cast<uint64_t>(s->items.size()) : 0);
}

void SortedItems::insertItems(std::vector<uint32_t> newItems)
{
    if (newItems.empty())
        return;
    if (order.key == -1) {
        std::vector<uint32_t> merged;
        merged.reserve(items.size() + newItems.size());
        std::merge(items.begin(), items.end(), newItems.begin(), newItems.end(), std::back_inserter(merged));
        items.swap(merged);
        return;
    }
    const double n = static_cast<double>(items.size());
    if (static_cast<double>(newItems.size()) * std::log2(n + 2) < n) {
        // A few new items into a long list: one binary search each.
        for (const uint32_t item : newItems) {
            const SortKey key = sortKeyOf(order, item);
            auto at = std::upper_bound(items.begin(), items.end(), key, [&](const SortKey& k, uint32_t other) {
                return keyLess(k, sortKeyOf(order, other));
            });
            items.insert(at, item);
        }
        return;
    }
    // Otherwise read every item's key once, sort the new ones and merge (stable: items already
    // in the list come first where the order does not separate them).
    std::vector<SortKey> fresh;
    fresh.reserve(newItems.size());
    for (const uint32_t item : newItems)
        fresh.push_back(sortKeyOf(order, item));
    std::stable_sort(fresh.begin(), fresh.end(), keyLess);
    std::vector<SortKey> old;
    old.reserve(items.size());
    for (const uint32_t item : items)
        old.push_back(sortKeyOf(order, item));
    std::vector<SortKey> merged;
    merged.reserve(old.size() + fresh.size());
    std::merge(old.begin(), old.end(), fresh.begin(), fresh.end(), std::back_inserter(merged), keyLess);
    items.clear();
    for (const auto& key : merged)
        items.push_back(key.item);
}

void SortedItems::removeItem(uint32_t item)
{
    if (Storage* s = openStorage())
        covered.grow(static_cast<uint64_t>(s->items.size()));
    if (order.key == -1) {
        auto at = std::lower_bound(items.begin(), items.end(), item);
        if (at != items.end() && *at == item)
            items.erase(at);
    } else {
        const SortKey key = sortKeyOf(order, item);
        auto at = std::lower_bound(items.begin(), items.end(), key, [&](uint32_t other, const SortKey& k) {
            return keyLess(sortKeyOf(order, other), k);
        });
        if (at != items.end() && *at == item)
            items.erase(at);
    }
    covered.reset(item);
}

void forgetItemEntries(uint32_t item)
{
    for (auto& [key, memo] : ordering().entryMemo)
        memo.erase(item);
}

void resetOrderingState()
{
    ordering() = OrderingState();
}

int collectUpperCaseTexts(int32_t first, std::vector<std::pair<std::string, int32_t>>& out)
{
    std::lock_guard lock(databaseMutex);
    Storage* s = openStorage();
    if (!s)
        return -1;
    const int32_t rows = s->propertyStrings.size();
    if (rows == first)
        return 0;
    if (rows < first)
        return -1;
    for (int32_t row = first; row < rows; ++row)
        out.emplace_back(std::string(s->propertyStrings.getBytes(row, Col::TextUpperCase)), row);
    return 1;
}

int32_t textIndexOfEntry(int32_t entry)
{
    std::lock_guard lock(databaseMutex);
    Storage* s = openStorage();
    if (!s || entry < 0 || entry >= s->propertiesMap.size())
        return -1;
    if (s->propertiesMap.getInt(entry, Col::EntryType) != TypeText)
        return -1;
    return s->propertiesMap.getInt(entry, Col::EntryValue);
}

void refreshTextRanks()
{
    OrderingState& state = ordering();
    std::vector<std::pair<std::string, int32_t>> fresh;
    const int result = collectUpperCaseTexts(static_cast<int32_t>(state.ranks.size()), fresh);
    if (result == 0)
        return;
    if (result == 1) {
        std::stable_sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto middle = static_cast<std::ptrdiff_t>(state.sortedTexts.size());
        state.sortedTexts.insert(state.sortedTexts.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        std::inplace_merge(state.sortedTexts.begin(), state.sortedTexts.begin() + middle, state.sortedTexts.end(),
                           [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    state.ranks.assign(state.sortedTexts.size(), 0);
    for (size_t position = 0; position < state.sortedTexts.size(); ++position) {
        const int32_t row = state.sortedTexts[position].second;
        if (row >= 0 && static_cast<size_t>(row) < state.ranks.size())
            state.ranks[static_cast<size_t>(row)] = static_cast<int32_t>(position);
    }
}

// ---- Result worker ----

VectorWorker::VectorWorker(const ItemMask& result, const SortCriteria& criteria)
{
    if (criteria.empty()) {
        const std::vector<uint32_t> bits = result.setBits();
        m_items = bits;
        for (size_t i = 0; i < bits.size(); ++i)
            m_positions.emplace_back(bits[i], static_cast<uint32_t>(i));
    } else {
        const SortCriterion& criterion = criteria[0];
        m_descending = criterion.descending;
        refreshTextRanks();
        Storage& s = *openStorage();
        SortedItems working;
        working.order.key = criterion.key;
        working.order.blank = criterion.blank;
        if (SortedItems* cached = s.sortCache.lookup(criterion.key))
            working = *cached;
        working.covered.grow(result.bitCount());
        const ItemMask fresh = ItemMask::subtract(result, working.covered, result.bitCount());
        if (fresh.any()) {
            working.insertItems(fresh.setBits());
            working.covered = ItemMask::unite(working.covered, result, std::max(working.covered.bitCount(), result.bitCount()));
            s.sortCache.store(criterion.key, working);
        }
        m_items.reserve(result.count());
        for (const uint32_t item : working.items) {
            if (result.test(item)) {
                m_positions.emplace_back(item, static_cast<uint32_t>(m_items.size()));
                m_items.push_back(item);
            }
        }
    }
    std::stable_sort(m_positions.begin(), m_positions.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_positions.erase(std::unique(m_positions.begin(), m_positions.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                      m_positions.end());
}

Item VectorWorker::at(int32_t position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_items.size())
        return -1;
    const size_t at = m_descending ? m_items.size() - 1 - static_cast<size_t>(position) : static_cast<size_t>(position);
    return static_cast<Item>(m_items[at]);
}

int32_t VectorWorker::size() const
{
    return static_cast<int32_t>(m_items.size());
}

int32_t VectorWorker::indexOf(Item item) const
{
    if (item < 0)
        return -1;
    auto it = std::lower_bound(m_positions.begin(), m_positions.end(), static_cast<uint32_t>(item),
                               [](const auto& pair, uint32_t value) { return pair.first < value; });
    if (it == m_positions.end() || it->first != static_cast<uint32_t>(item))
        return -1;
    return m_descending ? size() - 1 - static_cast<int32_t>(it->second) : static_cast<int32_t>(it->second);
}

} // namespace OVN::DB
