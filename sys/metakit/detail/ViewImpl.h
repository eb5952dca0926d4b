#pragma once
// Inside of the storage layer: the kinds of views behind a View handle. One thread at a time.

#include "sys/metakit/Row.h"
#include "sys/metakit/View.h"
#include "sys/metakit/detail/Table.h"

#include <memory>
#include <string_view>
#include <utility>

namespace metakit::detail {

class ViewImpl {
public:
    virtual ~ViewImpl() = default;
    virtual size_t size() const = 0;
    virtual const Layout& layout() const = 0;
    virtual int32_t getInt(size_t row, size_t col) const = 0;
    virtual std::string_view getText(size_t row, size_t col) const = 0;
    virtual void setInt(size_t row, size_t col, int32_t value) = 0;
    virtual void setText(size_t row, size_t col, std::string_view value) = 0;
    virtual View subview(size_t row, size_t col) = 0;
    virtual void insert(size_t pos, size_t count) = 0;
    virtual void remove(size_t pos, size_t count) = 0;
    virtual void clearSub(size_t row, size_t col) = 0;
    // Rises with every change of rows or of their plain cells.
    virtual uint64_t modCount() const = 0;
    // The table and row that hold a row of this view, for deep copies.
    virtual std::pair<const Table*, size_t> locate(size_t row) const = 0;
    virtual std::pair<Table*, size_t> locate(size_t row) = 0;

    virtual int find(const Row& key, size_t start) const;
    virtual size_t addRow(const Row& row);
    virtual void insertRows(size_t pos, const Row& row, size_t count);
    virtual void insertCopies(size_t pos, ViewImpl& source);
    virtual void setRow(size_t pos, const Row& row);

protected:
    void writeCells(size_t pos, const Row& row, bool resetOthers);
};

std::shared_ptr<ViewImpl> makeTableView(Table* table, std::shared_ptr<void> keep);

} // namespace metakit::detail
