// Queries and their ordering against an independent Python model of the same data: every
// query of a table is run on the database and in tools/query_model.py, and the ordered item
// lists must agree, before and after edits (which must invalidate the result caches).
#include "support/SoundDbFixture.h"

#include "sound/db/Items.h"
#include "sound/db/Ordering.h"
#include "sound/db/Query.h"

#include <nlohmann/json.hpp>

using namespace OVN::DB;
using nlohmann::json;
using vt_test::SoundDbTest;

namespace {

const std::vector<std::string> kNames = {"apple", "Banana", "cherry", "Élan", "élégie", "Straße", "Ωmega", "жук", "ǆungla",
                                         "ﬁne", "𝒜lpha", "zeta", "Zebra", "10 Volts", "9 Lives", "mañana", "ÿes", "Ärger"};
const std::vector<std::string> kTags = {"Rock", "Jazz", "Metal", "Ambient"};

// The data set as the model reads it, kept in step with the database.
struct Model {
    json items = json::array();
};

class QueryModelTest : public SoundDbTest {
protected:
    void setProp(int32_t item, const std::string& key, const json& value)
    {
        const int32_t k = findPropertyKey(key);
        if (value.is_string())
            setItemProperty(item, k, Value(value.get<std::string>()));
        else if (value.is_number_integer())
            setItemProperty(item, k, Value(value.get<int32_t>()));
        else {
            StringList list;
            for (const auto& text : value)
                list.push_back(text.get<std::string>());
            setItemProperty(item, k, Value(list));
        }
        model.items[static_cast<size_t>(item)]["props"][key] = value;
    }
    int32_t addItem(const std::string& url)
    {
        const int32_t item = findItemByValue(findPropertyValue(findPropertyKey(kUrlKey), url, true));
        json entry = {{"dead", false}, {"attributes", json::array()}, {"props", {{"URL", url}}}};
        if (static_cast<size_t>(item) < model.items.size())
            model.items[static_cast<size_t>(item)] = entry;
        else
            model.items.push_back(entry);
        return item;
    }
    void addAttribute(int32_t item, const std::string& text)
    {
        addItemAttribute(item, text);
        model.items[static_cast<size_t>(item)]["attributes"].push_back(text);
    }
    void kill(int32_t item)
    {
        removeItem(item);
        model.items[static_cast<size_t>(item)]["dead"] = true;
    }

    void build()
    {
        for (int i = 0; i < 40; ++i) {
            const int32_t item = addItem("item" + std::to_string(i) + ".vtqr");
            ASSERT_EQ(item, i);
            if (i % 13 != 12)
                setProp(item, "Name", i == 5 || i == 25 ? std::string("Twin") : kNames[static_cast<size_t>(i) % kNames.size()] +
                                              (i >= static_cast<int>(kNames.size()) ? " " + std::to_string(i) : ""));
            if (i % 3 != 0)
                setProp(item, "Rating", i % 4);
            json tags = json::array();
            if (i % 11 == 0)
                tags = {"Rock", "Rock"};
            else if (i % 7 != 0)
                for (size_t t = 0; t < kTags.size(); ++t)
                    if (i & (1 << t))
                        tags.push_back(kTags[t]);
            setProp(item, "Tags", tags);
            setProp(item, "Author", "Author " + std::string(1, static_cast<char>('A' + i % 3)));
            if (i % 2)
                addAttribute(item, "Warm");
            if (i % 3 == 0)
                addAttribute(item, "Bright");
            if (i % 5 == 0)
                addAttribute(item, "Ünïcode");
        }
        kill(3);
        kill(17);
        const int32_t reused = addItem("new.vtqr");
        ASSERT_EQ(reused, 3);
        setProp(reused, "Name", std::string("Newcomer"));
    }

    // Builds a query node from its JSON form.
    Query node(const json& q)
    {
        const std::string op = q["op"];
        Query n;
        if (op == "and" || op == "or" || op == "not") {
            n.kind = op == "and" ? Query::And : op == "or" ? Query::Or : Query::Not;
            for (const auto& child : q["children"])
                n.addChild(node(child));
        } else if (op == "attr") {
            n = Query::makeAttribute(q["text"]);
        } else if (op == "prop") {
            const int32_t key = findPropertyKey(q["key"]);
            n = q["value"].is_string() ? Query::makePropertyEquals(key, Value(q["value"].get<std::string>()))
                                       : Query::makePropertyEquals(key, Value(q["value"].get<int32_t>()));
        } else if (op == "fulltext") {
            n.kind = Query::FullText;
            n.searchText = q["text"];
        } else if (op == "listsearch") {
            n = Query::makeListTextSearch(findPropertyKey(q["key"]), q["text"]);
        } else if (op == "member") {
            StringList texts;
            for (const auto& t : q["texts"])
                texts.push_back(t.get<std::string>());
            n = Query::makeListMembership(findPropertyKey(q["key"]), texts, q["mode"]);
        } else if (op == "items") {
            n.kind = Query::ItemList;
            for (const auto& i : q["items"])
                n.items.push_back(i.get<int32_t>());
        }
        return n;
    }

    std::vector<int32_t> runQuery(const json& q)
    {
        SortCriteria criteria;
        if (q.contains("sort")) {
            SortCriterion c;
            c.key = findPropertyKey(q["sort"]["key"]);
            if (q["sort"].contains("blank"))
                c.blank = Value(q["sort"]["blank"].get<std::string>());
            c.descending = q["sort"].value("descending", false) ? 1 : 0;
            criteria.push_back(c);
        }
        Query::SimpleCallback callback;
        executeQuery(SortedQuery(node(q["node"]), criteria), callback);
        std::vector<int32_t> out;
        for (int32_t p = 0; p < callback.result->size(); ++p) {
            out.push_back(callback.result->at(p));
            EXPECT_EQ(callback.result->indexOf(out.back()), p);
        }
        return out;
    }

    json modelAnswers(const json& queries)
    {
        const std::string in = dir + "/model-in.json";
        const std::string out = dir + "/model-out.json";
        std::ofstream(in) << json({{"items", model.items}, {"queries", queries}}).dump();
        const std::string command = std::string(VT_PYTHON) + " " + VT_SOURCE_DIR "/tests/sound/tools/query_model.py " + in + " " + out;
        EXPECT_EQ(std::system(command.c_str()), 0);
        return json::parse(vt_test::readFile(out));
    }

    void compareAll(const json& queries)
    {
        const json expected = modelAnswers(queries);
        ASSERT_EQ(expected.size(), queries.size());
        for (size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE(queries[i].dump());
            const std::vector<int32_t> want = expected[i].get<std::vector<int32_t>>();
            EXPECT_EQ(runQuery(queries[i]), want);
            EXPECT_EQ(runQuery(queries[i]), want); // again, from the caches
        }
    }

    Model model;
};

json queryTable()
{
    auto attr = [](const char* t) { return json{{"op", "attr"}, {"text", t}}; };
    auto fulltext = [](const std::string& t) { return json{{"op", "fulltext"}, {"text", t}}; };
    auto member = [](json texts, int mode) { return json{{"op", "member"}, {"key", "Tags"}, {"texts", texts}, {"mode", mode}}; };
    const json none = {{"op", "none"}};
    const json byName = {{"key", "Name"}, {"blank", ""}};
    const json byNameDown = {{"key", "Name"}, {"blank", ""}, {"descending", true}};
    const json byRating = {{"key", "Rating"}};
    return json::array({
        {{"node", none}},
        {{"node", none}, {"sort", byName}},
        {{"node", none}, {"sort", byNameDown}},
        {{"node", attr("Warm")}, {"sort", byName}},
        {{"node", {{"op", "not"}, {"children", {attr("Warm"), attr("Bright")}}}}},
        {{"node", {{"op", "and"}, {"children", {attr("Warm"), {{"op", "not"}, {"children", {attr("Bright")}}}}}}}, {"sort", byNameDown}},
        {{"node", {{"op", "or"}, {"children", {attr("Bright"), {{"op", "prop"}, {"key", "Rating"}, {"value", 2}}}}}}, {"sort", byRating}},
        {{"node", {{"op", "prop"}, {"key", "Name"}, {"value", "Twin"}}}, {"sort", byName}},
        {{"node", {{"op", "prop"}, {"key", "Name"}, {"value", "Never Stored"}}}},
        {{"node", {{"op", "prop"}, {"key", "Rating"}, {"value", 3}}}, {"sort", byRating}},
        {{"node", none}, {"sort", byRating}},
        {{"node", fulltext("an")}, {"sort", byName}},
        {{"node", fulltext("élan")}},
        {{"node", fulltext("ünï")}},
        {{"node", fulltext("ǅUN")}},
        {{"node", fulltext("")}, {"sort", byNameDown}},
        {{"node", fulltext(std::string(2000, 'a'))}},
        {{"node", {{"op", "or"}, {"children", {attr("Nope"), fulltext("zeb")}}}}},
        {{"node", {{"op", "not"}, {"children", {attr("Nope")}}}}},
        {{"node", {{"op", "listsearch"}, {"key", "Tags"}, {"text", "roc"}}}, {"sort", byName}},
        {{"node", {{"op", "listsearch"}, {"key", "Author"}, {"text", "author b"}}}},
        {{"node", member({"Jazz", "Metal"}, 0)}, {"sort", byName}},
        {{"node", member({"Rock", "Jazz"}, 1)}},
        {{"node", member({"Rock", "Jazz"}, 2)}},
        {{"node", member({"Rock"}, 2)}},
        {{"node", member(json::array(), 3)}},
        {{"node", member({"Rock"}, 3)}},
        {{"node", member(json::array(), 1)}},
        {{"node", member(json::array(), 0)}},
        {{"node", member({"Rock"}, 7)}},
        {{"node", {{"op", "items"}, {"items", {0, 5, 17, 3, 39}}}}, {"sort", byNameDown}},
        {{"node", {{"op", "and"}, {"children", json::array()}}}},
        {{"node", {{"op", "or"}, {"children", json::array()}}}},
        {{"node", {{"op", "and"}, {"children", {fulltext("e"), member({"Metal"}, 0), {{"op", "not"}, {"children", {attr("Warm")}}}}}}}, {"sort", byName}},
    });
}

} // namespace

TEST_F(QueryModelTest, QueriesAndOrderMatchTheModel)
{
    ASSERT_FALSE(open());
    build();
    const json queries = queryTable();
    compareAll(queries);

    // Edits change the answers: the caches must not keep the old ones.
    setProp(4, "Name", std::string("aardvark"));
    addAttribute(6, "Warm");
    setProp(9, "Tags", json{"Jazz", "Metal"});
    kill(8);
    compareAll(queries);

    // The same answers after the database is written and read again.
    OVN::DB::Database::instance().close();
    ASSERT_FALSE(open());
    compareAll(queries);
}

TEST_F(QueryModelTest, CachesFollowTheRules)
{
    ASSERT_FALSE(open());
    build();
    Storage& s = storage();
    Query both;
    both.kind = Query::And;
    Query a;
    a.kind = Query::FullText;
    a.searchText = "an";
    Query b = a;
    b.searchText = "e";
    both.addChild(a);
    both.addChild(b);
    Query::SimpleCallback callback;
    executeQuery(SortedQuery(both, SortCriteria()), callback);
    EXPECT_LE(s.fullTextCache.size(), 2u);
    EXPECT_EQ(s.fullTextCache.capacity(), 2u);
    executeQuery(SortedQuery(Query(), SortCriteria()), callback);
    EXPECT_EQ(s.fullTextCache.size(), 0u);

    // A node-result cache hit answers without evaluating: a stale entry planted under the id is
    // what comes back, until an item changes.
    Query cached = Query::makeAttribute("Warm");
    cached.cacheId = 7;
    executeQuery(SortedQuery(cached, SortCriteria()), callback);
    const int32_t warm = callback.result->size();
    s.nodeCache.store(7, ItemMask(static_cast<uint64_t>(s.items.size())));
    executeQuery(SortedQuery(cached, SortCriteria()), callback);
    EXPECT_EQ(callback.result->size(), 0);
    addAttribute(0, "Warm");
    EXPECT_EQ(s.nodeCache.size(), 0u);
    executeQuery(SortedQuery(cached, SortCriteria()), callback);
    EXPECT_EQ(callback.result->size(), warm + 1);
    EXPECT_EQ(callback.result->at(warm + 5), -1);
    EXPECT_EQ(callback.result->indexOf(2), -1);
}
