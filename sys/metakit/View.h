#pragma once
// A view: an ordered list of rows with typed columns (I 32-bit integer, B bytes, S string)
// and nested subviews, as a handle to rows held by a storage (or in memory for duplicates).
// Derived views work over the same rows: a blocked view shows the rows of a view of blocks
// as one list, a hashed view finds rows by their first key columns through an index built in
// memory, a projection shows some columns. Handles are cheap to copy. A storage and its views
// are used by one thread at a time; a subview handle is valid while its parent row lives.
//
// Row and column numbers outside the view are ignored: reads give 0 or empty, changes do
// nothing.

#include "sys/metakit/Row.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace metakit {

namespace detail {
class ViewImpl;
}

class View {
public:
    View();
    explicit View(std::shared_ptr<detail::ViewImpl> impl);

    bool isValid() const;
    int size() const;
    int propCount() const;
    // Column number of a property, or -1.
    int propIndex(std::string_view name) const;
    // Type letter of a column ('I', 'B', 'S', 'V'), 0 for none.
    char propType(int col) const;
    std::string description() const;

    int32_t getInt(int row, int col) const;
    // Bytes or string cell; valid until the view changes.
    std::string_view getBytes(int row, int col) const;
    void setInt(int row, int col, int32_t value);
    void setBytes(int row, int col, std::string_view value);
    // The nested view of a row's subview column (created empty on first use).
    View subview(int row, int col) const;

    // Appends a row built from the named cells; returns its row number.
    int add(const Row& row);
    void insertAt(int pos, const Row& row, int count = 1);
    // Inserts copies of all rows of another view (cells matched by name, subviews deep).
    void insertViewAt(int pos, const View& rows);
    void removeAt(int pos, int count = 1);
    // Overwrites a row: the named cells are set, every other column is reset, subviews
    // emptied.
    void setAt(int pos, const Row& row);
    // Grows with default rows or drops rows at the end.
    void setSize(int size);
    // First row from start whose cells equal all cells of key; -1 when none.
    int find(const Row& key, int start = 0) const;
    // First row whose integer column equals value; -1 when none.
    int findInt(int col, int32_t value, int start = 0) const;

    // This view (whose rows are blocks with a subview "_B") as one flat view of their rows.
    View blocked() const;
    // This view indexed on its first numKeys columns. The map view names where the index
    // belongs in the file's structure; the index itself is built in memory.
    View hash(const View& map, int numKeys = 1) const;
    View project(const std::vector<std::string>& props) const;
    // A copy in memory of this view's rows, never stored.
    View duplicate() const;

    detail::ViewImpl* impl() const { return m_impl.get(); }

private:
    std::shared_ptr<detail::ViewImpl> m_impl;
};

} // namespace metakit
