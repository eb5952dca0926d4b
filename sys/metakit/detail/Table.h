#pragma once
// Inside of the storage layer: the parsed structure of a view (Layout) and the columnar rows
// of one view or subview (Table), with the per-row bookkeeping a commit needs. Used by one
// thread at a time, like the storage that owns it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace metakit::detail {

struct Layout;
using LayoutPtr = std::shared_ptr<Layout>;

// Column types: 'I' 32-bit signed integer, 'B' bytes, 'S' zero-terminated string,
// 'V' nested view.
struct Prop {
    std::string name;
    char type = 'I';
    LayoutPtr sub; // 'V' only
};

// The structure of one view, shared by every table of that view (a subview layout serves the
// subview of every parent row). It also carries what the SQL side needs for the view's rows.
struct Layout {
    std::string name;
    std::vector<Prop> props;
    std::string sqlName; // "Items", "Items/Properties"
    int64_t nextRid = 1; // row ids are never reused within one storage
    std::vector<int64_t> deleted; // stored rows to delete at the next commit

    int indexOf(std::string_view prop) const;
    std::string description() const; // "Name[a:I,b[c:I]]"
    // Sets sqlName for this layout and every sub-layout below it.
    void assignSqlNames(const std::string& prefix);
    void collectSqlNames(std::vector<std::string>& out) const;
};

// Parses one view description "Name[props]" from text at pos; advances pos. Throws
// std::invalid_argument on malformed text.
LayoutPtr parseView(std::string_view text, size_t& pos);
// Parses a comma-separated list of view descriptions.
std::vector<LayoutPtr> parseViews(std::string_view text);
bool sameStructure(const Layout& a, const Layout& b);

struct Table;

// The set of tables holding rows changed since the last commit.
struct Tracker {
    std::unordered_set<Table*> dirtyTables;
};

struct Column {
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<Table>> subs; // null: an empty subview not yet touched
};

struct Table {
    Table(LayoutPtr layout, Tracker* tracker, int64_t parentRid);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    LayoutPtr layout;
    Tracker* tracker; // null for tables that are never stored (duplicates)
    int64_t parentRid;
    uint64_t modCount = 0; // rises with every change of rows or of their plain cells
    bool listed = false; // in tracker->dirtyTables
    std::vector<int64_t> rid;
    std::vector<int64_t> ord; // order key of the stored row: rows are loaded in ord order
    std::vector<uint8_t> dirty;
    std::vector<Column> cols;

    size_t size() const { return rid.size(); }
    // Inserts count default rows at pos (new row ids, order keys between the neighbours).
    void insertRows(size_t pos, size_t count);
    // Removes rows; stored rows and everything below them are scheduled for deletion.
    void removeRows(size_t pos, size_t count);
    void markDirty(size_t row);
    void markAllDirty(); // every row of this table and below it
    void setInt(size_t row, size_t col, int32_t value);
    void setText(size_t row, size_t col, std::string_view value);
    // The subview table of a row, created empty on first use.
    Table& sub(size_t row, size_t col);
    const Table* subOrNull(size_t row, size_t col) const { return cols[col].subs[row].get(); }
    // Empties the subview of a row (its stored rows are scheduled for deletion).
    void clearSub(size_t row, size_t col);
    // Copies the cells of source row srow whose name and type match, deep for subviews;
    // cells without a match are reset to their defaults.
    void assignRow(size_t row, const Table& source, size_t srow);

    // Moves rows [pos, pos+count) of this table to the end of target (same layout, same
    // tracker); row ids and subviews move with them.
    void moveRowsTo(size_t pos, size_t count, Table& target);

private:
    void scheduleDelete(size_t row);
    void renumber();
};

} // namespace metakit::detail
