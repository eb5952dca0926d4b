#include "sys/metakit/Storage.h"

#include "sys/metakit/detail/Table.h"
#include "sys/metakit/detail/ViewImpl.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

namespace metakit {

using detail::Layout;
using detail::LayoutPtr;
using detail::Table;

namespace {

std::function<void(int)>& commitRowHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void logError(const std::string& path, const std::string& what)
{
    std::fprintf(stderr, "metakit: %s: %s\n", path.c_str(), what.c_str());
}

// Table and column names come from parsed descriptions (letters, digits, "_", "/"), so
// quoting them is enough; every value is bound.
std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string columnName(const std::string& prop)
{
    return quoted("c_" + prop);
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// Detaches a table that no longer belongs to the storage from commit bookkeeping.
void retire(Table& table)
{
    if (table.listed && table.tracker)
        table.tracker->dirtyTables.erase(&table);
    table.listed = false;
    table.tracker = nullptr;
    for (auto& column : table.cols) {
        for (auto& sub : column.subs) {
            if (sub)
                retire(*sub);
        }
    }
}

void forEachLayout(Layout& layout, const std::function<void(Layout&)>& visit)
{
    visit(layout);
    for (auto& prop : layout.props) {
        if (prop.sub)
            forEachLayout(*prop.sub, visit);
    }
}

} // namespace

struct Storage::State {
    std::string path;
    sqlite3* db = nullptr;
    bool writable = false;
    bool failed = false;
    bool autoCommit = false;
    bool structureDirty = false;
    detail::Tracker tracker;
    struct Root {
        LayoutPtr layout;
        std::unique_ptr<Table> table;
    };
    std::vector<Root> roots;
    std::vector<std::unique_ptr<Table>> retired; // kept alive for views still held
    std::vector<std::string> dropped;

    ~State()
    {
        if (db)
            sqlite3_close_v2(db);
    }

    Root* findRoot(const std::string& name)
    {
        for (auto& root : roots) {
            if (root.layout->name == name)
                return &root;
        }
        return nullptr;
    }

    bool exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        logError(path, std::string(sql) + ": " + (message ? message : "error"));
        sqlite3_free(message);
        return false;
    }

    void open(bool wantWritable);
    bool load();
    bool loadLayout(Layout& layout, const std::unordered_map<int64_t, std::pair<Table*, size_t>>* parents,
                    size_t parentCol, Table* top);
    View rootView(Root& root) { return View(detail::makeTableView(root.table.get(), selfKeep())); }
    std::shared_ptr<void> selfKeep();
    void retireRoot(Root& root);
    bool commit();

    std::weak_ptr<State> self;
};

std::shared_ptr<void> Storage::State::selfKeep()
{
    return self.lock();
}

void Storage::State::open(bool wantWritable)
{
    const int flags = wantWritable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (!wantWritable) {
        // A missing file opened read-only is an empty storage.
        if (FILE* probe = std::fopen(path.c_str(), "rb"))
            std::fclose(probe);
        else
            return;
    }
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        logError(path, std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close_v2(db);
        db = nullptr;
        failed = true;
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    writable = wantWritable;
    if (!load()) {
        sqlite3_close_v2(db);
        db = nullptr;
        writable = false;
        failed = true;
        roots.clear();
    }
}

bool Storage::State::load()
{
    Statement views(db, "SELECT name, description FROM \"_mk_views\" ORDER BY pos");
    if (!views) {
        // No view table: a new (or foreign but valid) database, unless the file is no database.
        Statement probe(db, "SELECT count(*) FROM sqlite_master");
        if (!probe || sqlite3_step(probe.get()) != SQLITE_ROW) {
            logError(path, std::string("not a storage: ") + sqlite3_errmsg(db));
            return false;
        }
        return true;
    }
    int rc;
    while ((rc = sqlite3_step(views.get())) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(views.get(), 1));
        LayoutPtr layout;
        try {
            size_t pos = 0;
            layout = detail::parseView(text ? text : "", pos);
        } catch (const std::exception& error) {
            logError(path, std::string("bad view description: ") + error.what());
            return false;
        }
        layout->assignSqlNames("");
        Root root{layout, std::make_unique<Table>(layout, &tracker, 0)};
        if (!loadLayout(*layout, nullptr, 0, root.table.get()))
            return false;
        roots.push_back(std::move(root));
    }
    if (rc != SQLITE_DONE) {
        logError(path, std::string("cannot read views: ") + sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// Loads every row of one layout: into top for a view, else into the subviews of the parent
// rows (found by row id). Rows come sorted by their order keys; rows whose parent is gone are
// skipped.
bool Storage::State::loadLayout(Layout& layout, const std::unordered_map<int64_t, std::pair<Table*, size_t>>* parents,
                                size_t parentCol, Table* top)
{
    std::string sql = "SELECT rid, parent, ord";
    for (const auto& prop : layout.props) {
        if (prop.type != 'V')
            sql += "," + columnName(prop.name);
    }
    sql += " FROM " + quoted(layout.sqlName);
    Statement select(db, sql);
    if (!select) {
        logError(path, "cannot read " + layout.sqlName + ": " + sqlite3_errmsg(db));
        return false;
    }
    std::vector<int64_t> rids, parentIds, ords;
    std::vector<std::vector<int32_t>> ints(layout.props.size());
    std::vector<std::vector<std::string>> texts(layout.props.size());
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        rids.push_back(sqlite3_column_int64(select.get(), 0));
        parentIds.push_back(sqlite3_column_int64(select.get(), 1));
        ords.push_back(sqlite3_column_int64(select.get(), 2));
        int at = 3;
        for (size_t c = 0; c < layout.props.size(); ++c) {
            const char type = layout.props[c].type;
            if (type == 'V')
                continue;
            if (type == 'I') {
                ints[c].push_back(sqlite3_column_int(select.get(), at));
            } else {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.get(), at));
                const int length = sqlite3_column_bytes(select.get(), at);
                texts[c].emplace_back(bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string());
            }
            ++at;
        }
    }
    if (rc != SQLITE_DONE) {
        logError(path, "cannot read " + layout.sqlName + ": " + sqlite3_errmsg(db));
        return false;
    }
    const size_t n = rids.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return parentIds[a] != parentIds[b] ? parentIds[a] < parentIds[b] : ords[a] < ords[b];
    });
    int64_t maxRid = 0;
    size_t orphans = 0;
    std::unordered_map<int64_t, std::pair<Table*, size_t>> mine;
    const bool hasSubs = std::any_of(layout.props.begin(), layout.props.end(), [](const auto& p) { return p.type == 'V'; });
    if (hasSubs)
        mine.reserve(n);
    for (size_t k = 0; k < n;) {
        const int64_t parent = parentIds[order[k]];
        size_t end = k;
        while (end < n && parentIds[order[end]] == parent)
            ++end;
        Table* table = nullptr;
        if (!parents) {
            table = parent == 0 ? top : nullptr;
        } else if (auto it = parents->find(parent); it != parents->end()) {
            table = &it->second.first->sub(it->second.second, parentCol);
        }
        if (!table) {
            orphans += end - k;
            k = end;
            continue;
        }
        for (; k < end; ++k) {
            const size_t i = order[k];
            const size_t row = table->size();
            table->rid.push_back(rids[i]);
            table->ord.push_back(ords[i]);
            table->dirty.push_back(0);
            for (size_t c = 0; c < layout.props.size(); ++c) {
                switch (layout.props[c].type) {
                case 'I': table->cols[c].ints.push_back(ints[c][i]); break;
                case 'V': table->cols[c].subs.push_back(nullptr); break;
                default: table->cols[c].texts.push_back(std::move(texts[c][i])); break;
                }
            }
            maxRid = std::max(maxRid, rids[i]);
            if (hasSubs)
                mine.emplace(rids[i], std::make_pair(table, row));
        }
    }
    if (orphans)
        logError(path, std::to_string(orphans) + " rows of " + layout.sqlName + " without a parent row skipped");
    layout.nextRid = std::max(layout.nextRid, maxRid + 1);
    for (size_t c = 0; c < layout.props.size(); ++c) {
        if (layout.props[c].type == 'V' && !loadLayout(*layout.props[c].sub, &mine, c, nullptr))
            return false;
    }
    return true;
}

void Storage::State::retireRoot(Root& root)
{
    root.layout->collectSqlNames(dropped);
    retire(*root.table);
    retired.push_back(std::move(root.table));
}

bool Storage::State::commit()
{
    if (!db || !writable)
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    auto fail = [&](const std::string& what) {
        logError(path, what + ": " + sqlite3_errmsg(db));
        ok = false;
    };
    for (const auto& name : dropped) {
        if (!ok)
            break;
        if (!exec(("DROP TABLE IF EXISTS " + quoted(name)).c_str()))
            ok = false;
    }
    if (ok && !exec("CREATE TABLE IF NOT EXISTS \"_mk_views\"(name TEXT PRIMARY KEY, pos INTEGER NOT NULL, description TEXT NOT NULL)"))
        ok = false;
    for (auto& root : roots) {
        forEachLayout(*root.layout, [&](Layout& layout) {
            if (!ok)
                return;
            std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(layout.sqlName) +
                              "(rid INTEGER PRIMARY KEY, parent INTEGER NOT NULL, ord INTEGER NOT NULL";
            for (const auto& prop : layout.props) {
                if (prop.type != 'V')
                    sql += "," + columnName(prop.name) + (prop.type == 'I' ? " INTEGER" : prop.type == 'B' ? " BLOB" : " TEXT");
            }
            sql += ")";
            if (!exec(sql.c_str()))
                ok = false;
        });
    }
    if (ok && structureDirty) {
        ok = exec("DELETE FROM \"_mk_views\"");
        Statement insert(db, "INSERT INTO \"_mk_views\"(name, pos, description) VALUES(?, ?, ?)");
        if (!insert)
            fail("cannot store the structure");
        for (size_t i = 0; ok && i < roots.size(); ++i) {
            const std::string description = roots[i].layout->description();
            sqlite3_bind_text(insert.get(), 1, roots[i].layout->name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.get(), 2, static_cast<sqlite3_int64>(i));
            sqlite3_bind_text(insert.get(), 3, description.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                fail("cannot store the structure");
            sqlite3_reset(insert.get());
        }
    }
    // Deleted rows.
    for (auto& root : roots) {
        forEachLayout(*root.layout, [&](Layout& layout) {
            if (!ok || layout.deleted.empty())
                return;
            Statement remove(db, "DELETE FROM " + quoted(layout.sqlName) + " WHERE rid = ?");
            if (!remove) {
                fail("cannot delete from " + layout.sqlName);
                return;
            }
            for (const int64_t id : layout.deleted) {
                sqlite3_bind_int64(remove.get(), 1, id);
                if (sqlite3_step(remove.get()) != SQLITE_DONE) {
                    fail("cannot delete from " + layout.sqlName);
                    return;
                }
                sqlite3_reset(remove.get());
            }
        });
    }
    // Changed and new rows, one statement per table layout.
    std::map<const Layout*, std::unique_ptr<Statement>> upserts;
    int written = 0;
    for (Table* table : tracker.dirtyTables) {
        if (!ok)
            break;
        const Layout& layout = *table->layout;
        auto& statement = upserts[&layout];
        if (!statement) {
            std::string sql = "INSERT OR REPLACE INTO " + quoted(layout.sqlName) + "(rid, parent, ord";
            std::string values = "?, ?, ?";
            for (const auto& prop : layout.props) {
                if (prop.type != 'V') {
                    sql += "," + columnName(prop.name);
                    values += ", ?";
                }
            }
            statement = std::make_unique<Statement>(db, sql + ") VALUES(" + values + ")");
            if (!*statement) {
                fail("cannot write " + layout.sqlName);
                break;
            }
        }
        sqlite3_stmt* stmt = statement->get();
        for (size_t row = 0; ok && row < table->size(); ++row) {
            if (!table->dirty[row])
                continue;
            sqlite3_bind_int64(stmt, 1, table->rid[row]);
            sqlite3_bind_int64(stmt, 2, table->parentRid);
            sqlite3_bind_int64(stmt, 3, table->ord[row]);
            int at = 4;
            for (size_t c = 0; c < layout.props.size(); ++c) {
                const char type = layout.props[c].type;
                if (type == 'V')
                    continue;
                if (type == 'I') {
                    sqlite3_bind_int(stmt, at, table->cols[c].ints[row]);
                } else {
                    const std::string& text = table->cols[c].texts[row];
                    if (type == 'B')
                        sqlite3_bind_blob(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                    else
                        sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                }
                ++at;
            }
            if (sqlite3_step(stmt) != SQLITE_DONE)
                fail("cannot write " + layout.sqlName);
            sqlite3_reset(stmt);
            ++written;
            if (commitRowHook())
                commitRowHook()(written);
        }
    }
    upserts.clear();
    if (ok && !exec("COMMIT"))
        ok = false;
    if (!ok) {
        exec("ROLLBACK");
        return false;
    }
    for (Table* table : tracker.dirtyTables) {
        std::fill(table->dirty.begin(), table->dirty.end(), 0);
        table->listed = false;
    }
    tracker.dirtyTables.clear();
    for (auto& root : roots)
        forEachLayout(*root.layout, [](Layout& layout) { layout.deleted.clear(); });
    dropped.clear();
    structureDirty = false;
    return true;
}

// ---- Storage ----

Storage::Storage() : m_state(std::make_shared<State>())
{
    m_state->self = m_state;
}

Storage::Storage(const std::string& path, bool writable) : Storage()
{
    m_state->path = path;
    m_state->open(writable);
}

Storage::~Storage()
{
    if (m_state->autoCommit)
        m_state->commit();
    // Views still held keep the rows alive, but nothing more is written.
    m_state->autoCommit = false;
    m_state->writable = false;
}

bool Storage::failed() const
{
    return m_state->failed;
}

bool Storage::isWritable() const
{
    return m_state->writable;
}

const std::string& Storage::path() const
{
    return m_state->path;
}

View Storage::getAs(const std::string& description)
{
    LayoutPtr layout;
    try {
        size_t pos = 0;
        layout = detail::parseView(description, pos);
        if (pos != description.size())
            throw std::invalid_argument("text after the view description");
    } catch (const std::exception& error) {
        logError(m_state->path, "getAs(" + description + "): " + error.what());
        return View();
    }
    layout->assignSqlNames("");
    State::Root* root = m_state->findRoot(layout->name);
    if (root && detail::sameStructure(*root->layout, *layout))
        return m_state->rootView(*root);
    auto table = std::make_unique<Table>(layout, &m_state->tracker, 0);
    if (root) {
        // A changed structure: the rows move into the new layout (cells matched by name),
        // and the view's tables are written anew at the next commit.
        Table& old = *root->table;
        table->insertRows(0, old.size());
        for (size_t row = 0; row < old.size(); ++row)
            table->assignRow(row, old, row);
        m_state->retireRoot(*root);
        root->layout = layout;
        root->table = std::move(table);
    } else {
        m_state->roots.push_back(State::Root{layout, std::move(table)});
        root = &m_state->roots.back();
    }
    m_state->structureDirty = true;
    return m_state->rootView(*root);
}

View Storage::view(const std::string& name) const
{
    State::Root* root = m_state->findRoot(name);
    return root ? m_state->rootView(*root) : View();
}

std::string Storage::description() const
{
    std::string out;
    for (const auto& root : m_state->roots) {
        if (!out.empty())
            out += ',';
        out += root.layout->description();
    }
    return out;
}

bool Storage::setStructure(const std::string& description)
{
    std::vector<LayoutPtr> layouts;
    try {
        layouts = detail::parseViews(description);
    } catch (const std::exception& error) {
        logError(m_state->path, std::string("setStructure: ") + error.what());
        return false;
    }
    std::vector<State::Root> kept;
    for (const auto& layout : layouts) {
        getAs(layout->description());
        State::Root* root = m_state->findRoot(layout->name);
        kept.push_back(std::move(*root));
        m_state->roots.erase(m_state->roots.begin() + (root - m_state->roots.data()));
    }
    for (auto& root : m_state->roots)
        m_state->retireRoot(root);
    m_state->roots = std::move(kept);
    m_state->structureDirty = true;
    return true;
}

bool Storage::commit()
{
    return m_state->commit();
}

void Storage::setAutoCommit(bool on)
{
    m_state->autoCommit = on;
}

void Storage::setCommitRowHook(std::function<void(int)> hook)
{
    commitRowHook() = std::move(hook);
}

} // namespace metakit
