#include "sound/db/Query.h"

#include "sound/db/Database.h"
#include "sound/db/ItemMask.h"
#include "sound/db/Items.h"
#include "sound/db/Ordering.h"
#include "sound/db/Storage.h"
#include "sound/db/Text.h"

#include "platform/DebugLog.h"

#include <algorithm>

namespace OVN::DB {

namespace {

// Search texts longer than this are cut to it.
constexpr size_t kMaxSearchBytes = 1023;

// Full-text nodes evaluated by the running query (database mutex held).
uint32_t g_fullTextCount = 0;

uint64_t rowCount(const Storage& s)
{
    return static_cast<uint64_t>(s.items.size());
}

ItemMask usedByMask(const metakit::View& used, uint64_t bits)
{
    ItemMask mask(bits);
    for (int i = 0; i < used.size(); ++i) {
        const int32_t item = used.getInt(i, 0);
        if (item >= 0)
            mask.set(static_cast<uint64_t>(item));
    }
    return mask;
}

void addUsedBy(ItemMask& mask, const metakit::View& used)
{
    for (int i = 0; i < used.size(); ++i) {
        const int32_t item = used.getInt(i, 0);
        if (item >= 0)
            mask.set(static_cast<uint64_t>(item));
    }
}

// A prepared search text with its Knuth-Morris-Pratt failure table.
class Searcher {
public:
    explicit Searcher(const std::string& searchText)
    {
        m_pattern = upperCaseText(std::string_view(searchText).substr(0, kMaxSearchBytes));
        m_failure.assign(m_pattern.size() + 1, 0);
        m_failure[0] = -1;
        int k = -1;
        for (size_t i = 0; i < m_pattern.size(); ++i) {
            while (k >= 0 && m_pattern[static_cast<size_t>(k)] != m_pattern[i])
                k = m_failure[static_cast<size_t>(k)];
            ++k;
            m_failure[i + 1] = k;
        }
    }

    bool foundIn(std::string_view text) const
    {
        if (m_pattern.empty())
            return true;
        int k = 0;
        for (const char c : text) {
            while (k >= 0 && m_pattern[static_cast<size_t>(k)] != c)
                k = m_failure[static_cast<size_t>(k)];
            if (++k == static_cast<int>(m_pattern.size()))
                return true;
        }
        return false;
    }

private:
    std::string m_pattern;
    std::vector<int> m_failure;
};

ItemMask itemsOfText(Storage& s, int32_t key, const std::string& text, uint64_t bits)
{
    const int row = s.propertyStrings.find(metakit::Row().setBytes("Value", text));
    if (row < 0)
        return ItemMask(bits);
    const int pair = s.listValueMap.find(metakit::Row().setInt("Key", key).setInt("Value", row));
    if (pair < 0)
        return ItemMask(bits);
    return usedByMask(s.listValueMap.subview(pair, Col::PairUsedBy), bits);
}

} // namespace

Query Query::makeBinary(int32_t kind, const Query& a, const Query& b)
{
    Query node;
    node.kind = kind;
    node.addChild(a);
    node.addChild(b);
    return node;
}

Query Query::makeUnary(int32_t kind, const Query& a)
{
    Query node;
    node.kind = kind;
    node.addChild(a);
    return node;
}

Query Query::makePropertyEquals(int32_t key, const Value& value)
{
    Query node;
    node.kind = PropertyEntry;
    node.entry = resolvePropertyValue(key, value);
    return node;
}

Query Query::makePropertyEntry(int32_t entry)
{
    Query node;
    node.kind = PropertyEntry;
    node.entry = entry;
    return node;
}

Query Query::makeListTextSearch(int32_t key, const std::string& searchText)
{
    Query node;
    node.kind = ListTextSearch;
    node.key = key;
    node.searchText = searchText;
    return node;
}

Query Query::makeAttribute(const std::string& text)
{
    Query node;
    node.kind = Attribute;
    node.text = text;
    return node;
}

Query Query::makeListMembership(int32_t key, const StringList& texts, int32_t mode)
{
    Query node;
    node.kind = ListMembership;
    node.key = key;
    node.texts = texts;
    node.mode = mode;
    return node;
}

SortedQuery::SortedQuery(const Query& node_, const SharedList<SortCriterion>& criteria_) : node(node_), criteria(criteria_) {}

void fillLiveItems(ItemMask& mask)
{
    Storage* s = openStorage();
    mask.setAll();
    if (!s)
        return;
    for (int i = 0; i < s->deadItems.size(); ++i) {
        const int32_t item = s->deadItems.getInt(i, 0);
        if (item >= 0)
            mask.reset(static_cast<uint64_t>(item));
    }
}

ItemMask searchListValueTexts(int32_t key, const std::string& searchText)
{
    Storage& s = *openStorage();
    const uint64_t bits = rowCount(s);
    ItemMask mask(bits);
    const Searcher searcher(searchText);
    for (int row = 0; row < s.propertyStrings.size(); ++row) {
        if (!searcher.foundIn(s.propertyStrings.getBytes(row, Col::TextUpperCase)))
            continue;
        const int pair = s.listValueMap.find(metakit::Row().setInt("Key", key).setInt("Value", row));
        if (pair >= 0)
            addUsedBy(mask, s.listValueMap.subview(pair, Col::PairUsedBy));
    }
    return mask;
}

ItemMask searchUpperCaseTexts(const std::string& searchText)
{
    Storage& s = *openStorage();
    ItemMask mask(rowCount(s));
    const Searcher searcher(searchText);
    for (metakit::View* view : {&s.propertyStrings, &s.attributes}) {
        for (int row = 0; row < view->size(); ++row) {
            if (searcher.foundIn(view->getBytes(row, Col::TextUpperCase)))
                addUsedBy(mask, view->subview(row, Col::TextUsedBy));
        }
    }
    return mask;
}

ItemMask evaluateListMembership(int32_t key, const StringList& texts, int32_t mode)
{
    Storage& s = *openStorage();
    const uint64_t bits = rowCount(s);
    switch (mode) {
    case Query::Any:
    case Query::Only: {
        ItemMask any(bits);
        for (const auto& text : texts)
            any = ItemMask::unite(any, itemsOfText(s, key, text, bits), bits);
        if (mode == Query::Any)
            return any;
        std::vector<int32_t> accepted;
        for (const auto& text : texts) {
            const int row = s.propertyStrings.find(metakit::Row().setBytes("Value", text));
            if (row >= 0)
                accepted.push_back(row);
        }
        std::sort(accepted.begin(), accepted.end());
        accepted.erase(std::unique(accepted.begin(), accepted.end()), accepted.end());
        ItemMask only = any;
        for (const uint32_t item : any.setBits()) {
            const int32_t entry = findItemProperty(static_cast<int32_t>(item), key);
            if (entry < 0 || s.propertiesMap.getInt(entry, Col::EntryType) != TypeTextList)
                continue; // a single text of the key is one of the given texts
            metakit::View elements = s.propertyStringLists.subview(s.propertiesMap.getInt(entry, Col::EntryValue), Col::ListValues);
            if (elements.size() == 1)
                continue;
            // Every element must be one of the given texts. (A list longer than the given
            // texts may still qualify: it can hold one text more than once.)
            bool keep = true;
            for (int i = 0; keep && i < elements.size(); ++i)
                keep = std::binary_search(accepted.begin(), accepted.end(), elements.getInt(i, 0));
            if (!keep)
                only.reset(item);
        }
        return only;
    }
    case Query::All: {
        ItemMask all(bits);
        fillLiveItems(all);
        for (const auto& text : texts)
            all = ItemMask::intersect(all, itemsOfText(s, key, text, bits), bits);
        return all;
    }
    case Query::EmptyList: {
        if (!texts.empty())
            return ItemMask(bits);
        for (int row = 0; row < s.propertyStringLists.size(); ++row) {
            if (s.propertyStringLists.subview(row, Col::ListValues).size() == 0)
                return usedByMask(s.propertyStringLists.subview(row, Col::ListUsedBy), bits);
        }
        return ItemMask(bits);
    }
    default: return ItemMask(bits);
    }
}

ItemMask Query::evaluate(const ItemMask& candidates) const
{
    Storage& s = *openStorage();
    const uint64_t bits = rowCount(s);
    auto matches = [&](const ItemMask& within) -> ItemMask {
        switch (kind) {
        case And: {
            ItemMask w = within;
            for (const Query& child : children)
                w = child.evaluate(w);
            return w;
        }
        case Or: {
            if (children.empty())
                return within;
            ItemMask a = children[0].evaluate(within);
            for (size_t i = 1; i < children.size(); ++i) {
                const ItemMask rest = ItemMask::subtract(within, a, bits);
                a = ItemMask::unite(a, children[i].evaluate(rest), bits);
            }
            return a;
        }
        case Not:
            if (children.empty())
                return within;
            return ItemMask::subtract(within, children[0].evaluate(within), bits);
        case PropertyEntry:
            if (entry < 0 || entry >= s.propertiesMap.size()) {
                if (entry != -1)
                    logBadIndex("Query::evaluate", "entry", entry);
                return ItemMask(bits);
            }
            return ItemMask::intersect(within, usedByMask(s.propertiesMap.subview(entry, Col::EntryUsedBy), bits), bits);
        case ListTextSearch:
            if (searchText.empty())
                return within;
            return ItemMask::intersect(within, searchListValueTexts(key, searchText), bits);
        case Attribute: {
            const int row = s.attributes.find(metakit::Row().setBytes("Value", text));
            if (row < 0)
                return ItemMask(bits);
            return ItemMask::intersect(within, usedByMask(s.attributes.subview(row, Col::TextUsedBy), bits), bits);
        }
        case FullText: {
            if (searchText.empty())
                return within;
            ++g_fullTextCount;
            ItemMask found;
            if (ItemMask* cached = s.fullTextCache.lookup(searchText)) {
                found = *cached;
            } else {
                found = searchUpperCaseTexts(searchText);
                s.fullTextCache.store(searchText, found);
            }
            return ItemMask::intersect(within, found, bits);
        }
        case ListMembership:
            return ItemMask::intersect(within, evaluateListMembership(key, texts, mode), bits);
        case ItemList: {
            ItemMask listed(bits);
            for (const int32_t item : items) {
                if (item >= 0 && static_cast<uint64_t>(item) < bits)
                    listed.set(static_cast<uint64_t>(item));
                else
                    logBadIndex("Query::evaluate", "item", item);
            }
            return ItemMask::intersect(within, listed, bits);
        }
        default: return within;
        }
    };
    if (cacheId == 0)
        return matches(candidates);
    if (ItemMask* cached = s.nodeCache.lookup(cacheId))
        return ItemMask::intersect(candidates, *cached, bits);
    ItemMask live(bits);
    fillLiveItems(live);
    const ItemMask all = matches(live);
    s.nodeCache.store(cacheId, all);
    return ItemMask::intersect(candidates, all, bits);
}

void executeQuery(const SortedQuery& query, Query::Callback& callback)
{
    std::shared_ptr<Query::Vector::Worker> worker;
    {
        std::lock_guard lock(databaseMutex);
        Storage* s = openStorage();
        if (!s) {
            OVN::GP::debugPrint("OVN::DB::executeQuery: the database is not open\n");
            worker = std::make_shared<Query::Vector::EmptyWorker>();
        } else {
            ItemMask live(rowCount(*s));
            fillLiveItems(live);
            g_fullTextCount = 0;
            const Query node = query.node;
            const ItemMask result = node.evaluate(live);
            worker = std::make_shared<VectorWorker>(result, query.criteria);
            s->fullTextCache.setCapacity(g_fullTextCount);
        }
    }
    callback.done(std::move(worker));
}

} // namespace OVN::DB
