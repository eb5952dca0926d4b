#pragma once
// Queries over the sound database: a small tree of nodes (tags, property values, list texts,
// search texts, AND/OR/NOT), evaluated as set algebra on item masks under the database mutex
// and answered with the matching items in order through a callback on the calling thread.
// Nodes are plain values used by one thread at a time.

#include "sound/db/Value.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OVN::DB {

using Item = int32_t;
class ItemMask;
struct SortCriterion;

class Query {
public:
    enum Kind : int32_t {
        None = 0,
        And = 1,
        Or = 2,
        Not = 3,
        PropertyEntry = 4,
        ListTextSearch = 6,
        Attribute = 7,
        FullText = 8,
        ListMembership = 9,
        ItemList = 10,
    };
    enum ListMode : int32_t { Any = 0, All = 1, Only = 2, EmptyList = 3 };

    SharedList<Query> children;
    int32_t kind = None;
    int32_t key = -1;
    int32_t entry = -1;
    std::string text;
    std::string searchText;
    int32_t mode = Any;
    StringList texts;
    IndexList items;
    uint32_t cacheId = 0;

    Query() = default;

    static Query makeBinary(int32_t kind, const Query& a, const Query& b);
    static Query makeAnd(const Query& a, const Query& b) { return makeBinary(And, a, b); }
    static Query makeOr(const Query& a, const Query& b) { return makeBinary(Or, a, b); }
    static Query makeUnary(int32_t kind, const Query& a);
    static Query makeNot(const Query& a) { return makeUnary(Not, a); }
    // Resolves (creates when missing) the value's entry under the database mutex.
    static Query makePropertyEquals(int32_t key, const Value& value);
    static Query makePropertyEntry(int32_t entry);
    static Query makeListTextSearch(int32_t key, const std::string& searchText);
    static Query makeAttribute(const std::string& text);
    static Query makeListMembership(int32_t key, const StringList& texts, int32_t mode);
    void addChild(const Query& node) { children.push_back(node); }

    // The node's matches within the candidates (always a subset of them). Database mutex held.
    ItemMask evaluate(const ItemMask& candidates) const;

    class Vector {
    public:
        class Worker {
        public:
            virtual ~Worker() = default;
            // Item -1 for a position outside the result.
            virtual Item at(int32_t position) const = 0;
            virtual int32_t size() const = 0;
            virtual int32_t indexOf(Item item) const = 0;
        };
        class EmptyWorker final : public Worker {
        public:
            Item at(int32_t) const override { return -1; }
            int32_t size() const override { return 0; }
            int32_t indexOf(Item) const override { return -1; }
        };
    };

    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void done(std::shared_ptr<Vector::Worker> worker) = 0;
    };

    class SimpleCallback : public Callback {
    public:
        void done(std::shared_ptr<Vector::Worker> worker) override { result = std::move(worker); }
        std::shared_ptr<Vector::Worker> result = std::make_shared<Vector::EmptyWorker>();
    };
};

struct SortedQuery {
    SortedQuery(const Query& node, const SharedList<SortCriterion>& criteria);
    Query node;
    SharedList<SortCriterion> criteria;
};

// Evaluates, orders and calls done of the callback once before returning (not when an error
// is raised).
void executeQuery(const SortedQuery& query, Query::Callback& callback);

// Parts of evaluation, database mutex held.
ItemMask searchListValueTexts(int32_t key, const std::string& searchText);
ItemMask searchUpperCaseTexts(const std::string& searchText);
ItemMask evaluateListMembership(int32_t key, const StringList& texts, int32_t mode);
// Live items: every item row but those listed as deleted.
void fillLiveItems(ItemMask& mask);

} // namespace OVN::DB
