// Sound database: query and ordering latency on a synthetic database of 100,000 items, in a
// fresh process (cold: open plus first query) and repeated (warm), beside the same questions
// asked directly in SQL of the same SQLite file; and the time of one edit's commit on
// databases of growing size (it should not grow with them).
//
// The databases are built once into $TMPDIR/vt-sounddb-bench-<items>/ and reused.
#include "sound/db/Database.h"
#include "sound/db/Items.h"
#include "sound/db/Query.h"
#include "sound/db/Storage.h"

#include "platform/TextConversion.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace OVN::DB;

namespace {

constexpr int kItems = 100000;
const char* const kAttributes[] = {"Warm", "Bright", "Clean", "Crunch", "Lead", "Rhythm", "Bass", "Acoustic"};

std::string benchDir(int items)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/vt-sounddb-bench-" + std::to_string(items);
}

std::string dbFile(int items)
{
    return benchDir(items) + "/vt7db";
}

void openDb(int items)
{
    Database::instance().open("Vellatone 7", OVN::GP::utf8ToWide(dbFile(items)), false, false);
}

// Builds the database once: items with a URL, a name, a rating, an author and two tags.
void ensureDatabase(int items)
{
    struct stat st{};
    if (stat(dbFile(items).c_str(), &st) == 0)
        return;
    mkdir(benchDir(items).c_str(), 0755);
    openDb(items);
    const int32_t url = findPropertyKey(kUrlKey);
    const int32_t name = findPropertyKey(kNameKey);
    const int32_t rating = findPropertyKey(kRatingKey);
    const int32_t author = findPropertyKey(kAuthorKey);
    for (int i = 0; i < items; ++i) {
        const int32_t item = findItemByValue(findPropertyValue(url, "presets/p" + std::to_string(i) + ".vtqr", true));
        // Names in a scrambled order, so that sorting has work to do.
        const unsigned scrambled = static_cast<unsigned>(i) * 2654435761u % 1000003u;
        setItemProperty(item, name, Value("Preset " + std::to_string(scrambled)));
        setItemProperty(item, rating, Value(i % 5));
        setItemProperty(item, author, Value("Author " + std::to_string(i % 50)));
        addItemAttribute(item, kAttributes[i % 8]);
        addItemAttribute(item, kAttributes[(i / 8) % 8]);
    }
    Database::instance().close();
}

std::vector<int32_t> runQuery(const Query& node, bool byName)
{
    SortCriteria criteria;
    if (byName) {
        SortCriterion c;
        c.key = findPropertyKey(kNameKey);
        c.blank = Value("");
        criteria.push_back(c);
    }
    Query::SimpleCallback callback;
    executeQuery(SortedQuery(node, criteria), callback);
    return {callback.result->size()};
}

Query fullText(const char* text)
{
    Query node;
    node.kind = Query::FullText;
    node.searchText = text;
    return node;
}

struct Case {
    const char* name;
    Query (*node)();
    bool byName;
    const char* sql;
};

const Case kCases[] = {
    {"attribute", [] { return Query::makeAttribute("Warm"); }, false,
     "SELECT u.c_Item FROM \"Attributes\" a JOIN \"Attributes/UsedBy\" u ON u.parent = a.rid WHERE a.c_Value = CAST('Warm' AS BLOB) "
     "ORDER BY u.c_Item"},
    {"and_not", [] { return Query::makeAnd(Query::makeAttribute("Warm"), Query::makeNot(Query::makeAttribute("Bright"))); }, false,
     "SELECT u.c_Item FROM \"Attributes\" a JOIN \"Attributes/UsedBy\" u ON u.parent = a.rid WHERE a.c_Value = CAST('Warm' AS BLOB) "
     "EXCEPT SELECT u.c_Item FROM \"Attributes\" a JOIN \"Attributes/UsedBy\" u ON u.parent = a.rid WHERE a.c_Value = CAST('Bright' AS BLOB) "
     "ORDER BY 1"},
    {"full_text", [] { return fullText("preset 12"); }, false,
     "SELECT u.c_Item FROM \"PropertyStrings_B/_B\" s JOIN \"PropertyStrings_B/_B/UsedBy\" u ON u.parent = s.rid "
     "WHERE instr(s.c_UpperCase, 'PRESET 12') > 0 UNION SELECT u.c_Item FROM \"Attributes\" a JOIN \"Attributes/UsedBy\" u "
     "ON u.parent = a.rid WHERE instr(a.c_UpperCase, 'PRESET 12') > 0 ORDER BY 1"},
    {"all_by_name", [] { return Query(); }, true,
     "SELECT u.c_Item FROM \"PropertyStrings_B/_B\" s JOIN \"PropertyStrings_B/_B/UsedBy\" u ON u.parent = s.rid "
     "WHERE CAST(s.c_Value AS TEXT) LIKE 'Preset %' ORDER BY s.c_UpperCase, u.c_Item"},
    {"attribute_by_name", [] { return Query::makeAttribute("Lead"); }, true,
     "SELECT n.c_Item FROM \"PropertyStrings_B/_B\" s JOIN \"PropertyStrings_B/_B/UsedBy\" n ON n.parent = s.rid "
     "WHERE CAST(s.c_Value AS TEXT) LIKE 'Preset %' AND n.c_Item IN (SELECT u.c_Item FROM \"Attributes\" a JOIN \"Attributes/UsedBy\" u "
     "ON u.parent = a.rid WHERE a.c_Value = CAST('Lead' AS BLOB)) ORDER BY s.c_UpperCase, n.c_Item"},
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Cold: a fresh process opens the database and runs the query once.
void BM_ColdQuery(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    ensureDatabase(kItems);
    double open = 0;
    double query = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0)
            state.SkipWithError("pipe");
        const pid_t child = fork();
        if (child == 0) {
            const auto start = std::chrono::steady_clock::now();
            Database::instance().open("Vellatone 7", OVN::GP::utf8ToWide(dbFile(kItems)), false, true);
            double times[2] = {seconds(start), 0};
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(runQuery(c.node(), c.byName));
            times[1] = seconds(begin);
            (void)!write(fds[1], times, sizeof times);
            _exit(0);
        }
        close(fds[1]);
        double times[2] = {0, 0};
        (void)!read(fds[0], times, sizeof times);
        close(fds[0]);
        waitpid(child, nullptr, 0);
        open += times[0];
        query += times[1];
        state.SetIterationTime(times[1]);
    }
    state.counters["open_s"] = open / static_cast<double>(state.iterations());
    state.counters["first_query_ms"] = 1000 * query / static_cast<double>(state.iterations());
    state.SetLabel(c.name);
}

void BM_WarmQuery(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    ensureDatabase(kItems);
    openDb(kItems);
    for (auto _ : state)
        benchmark::DoNotOptimize(runQuery(c.node(), c.byName));
    Database::instance().close();
    state.SetLabel(c.name);
}

// The same question in SQL of the same file, on a fresh connection (cold) or a kept one (warm).
void sqlQuery(benchmark::State& state, bool cold)
{
    const Case& c = kCases[state.range(0)];
    ensureDatabase(kItems);
    sqlite3* db = nullptr;
    auto connect = [&] { sqlite3_open_v2(dbFile(kItems).c_str(), &db, SQLITE_OPEN_READONLY, nullptr); };
    if (!cold)
        connect();
    size_t rows = 0;
    for (auto _ : state) {
        if (cold)
            connect();
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, c.sql, -1, &stmt, nullptr);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(stmt);
        if (cold) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    if (db)
        sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(c.name);
}

void BM_SqlCold(benchmark::State& state) { sqlQuery(state, true); }
void BM_SqlWarm(benchmark::State& state) { sqlQuery(state, false); }

// One edit (a new name and a tag on one item) and its commit, by database size.
void BM_EditCommit(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    ensureDatabase(items);
    openDb(items);
    const int32_t name = findPropertyKey(kNameKey);
    int n = 0;
    for (auto _ : state) {
        const int32_t item = (n * 7919) % items;
        setItemProperty(item, name, Value("Edited " + std::to_string(n)));
        addItemAttribute(item, "Edited");
        Database::instance().commit();
        ++n;
    }
    Database::instance().close();
}

} // namespace

BENCHMARK(BM_ColdQuery)->DenseRange(0, 4)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlCold)->DenseRange(0, 4)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmQuery)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlWarm)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditCommit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
