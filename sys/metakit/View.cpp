#include "sys/metakit/View.h"

#include "sys/metakit/detail/ViewImpl.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

namespace metakit {

namespace detail {

namespace {

bool compatible(char columnType, char cellType)
{
    if (columnType == 'I' || cellType == 'I')
        return columnType == cellType;
    return columnType != 'V';
}

// ---- A view of one table ----

class TableImpl final : public ViewImpl {
public:
    TableImpl(Table* table, std::shared_ptr<void> keep) : m_table(table), m_keep(std::move(keep)) {}

    size_t size() const override { return m_table->size(); }
    const Layout& layout() const override { return *m_table->layout; }
    int32_t getInt(size_t row, size_t col) const override { return m_table->cols[col].ints[row]; }
    std::string_view getText(size_t row, size_t col) const override { return m_table->cols[col].texts[row]; }
    void setInt(size_t row, size_t col, int32_t value) override { m_table->setInt(row, col, value); }
    void setText(size_t row, size_t col, std::string_view value) override { m_table->setText(row, col, value); }
    View subview(size_t row, size_t col) override { return View(makeTableView(&m_table->sub(row, col), m_keep)); }
    void insert(size_t pos, size_t count) override { m_table->insertRows(pos, count); }
    void remove(size_t pos, size_t count) override { m_table->removeRows(pos, count); }
    void clearSub(size_t row, size_t col) override { m_table->clearSub(row, col); }
    uint64_t modCount() const override { return m_table->modCount; }
    std::pair<const Table*, size_t> locate(size_t row) const override { return {m_table, row}; }
    std::pair<Table*, size_t> locate(size_t row) override { return {m_table, row}; }

private:
    Table* m_table;
    std::shared_ptr<void> m_keep;
};

// ---- The rows of a view of blocks as one list ----

class BlockedImpl final : public ViewImpl {
public:
    // Blocks are split when they grow past twice this size.
    static constexpr size_t kBlockSize = 1000;

    BlockedImpl(Table* outer, size_t blockCol, std::shared_ptr<void> keep)
        : m_outer(outer), m_col(blockCol), m_keep(std::move(keep)), m_inner(outer->layout->props[blockCol].sub)
    {
    }

    size_t size() const override
    {
        sync();
        return m_total;
    }
    const Layout& layout() const override { return *m_inner; }
    int32_t getInt(size_t row, size_t col) const override
    {
        auto [table, local] = locate(row);
        return table->cols[col].ints[local];
    }
    std::string_view getText(size_t row, size_t col) const override
    {
        auto [table, local] = locate(row);
        return table->cols[col].texts[local];
    }
    void setInt(size_t row, size_t col, int32_t value) override
    {
        auto [table, local] = locate(row);
        table->setInt(local, col, value);
        changed(true);
    }
    void setText(size_t row, size_t col, std::string_view value) override
    {
        auto [table, local] = locate(row);
        table->setText(local, col, value);
        changed(true);
    }
    View subview(size_t row, size_t col) override
    {
        auto [table, local] = locate(row);
        return View(makeTableView(&table->sub(local, col), m_keep));
    }
    void clearSub(size_t row, size_t col) override
    {
        auto [table, local] = locate(row);
        table->clearSub(local, col);
    }
    uint64_t modCount() const override { return m_outer->modCount; }

    std::pair<const Table*, size_t> locate(size_t row) const override
    {
        sync();
        const size_t block = blockOf(row);
        return {block_(block), row - m_starts[block]};
    }
    std::pair<Table*, size_t> locate(size_t row) override
    {
        sync();
        const size_t block = blockOf(row);
        return {block_(block), row - m_starts[block]};
    }

    void insert(size_t pos, size_t count) override
    {
        sync();
        if (count == 0)
            return;
        pos = std::min(pos, m_total);
        if (pos == m_total) {
            // Append: fill the last block, then new ones; the offsets stay valid.
            while (count > 0) {
                size_t blocks = m_outer->size();
                if (blocks == 0 || block_(blocks - 1)->size() >= kBlockSize) {
                    m_outer->insertRows(blocks, 1);
                    m_starts.push_back(m_total);
                    ++blocks;
                }
                Table* last = block_(blocks - 1);
                const size_t chunk = std::min(count, kBlockSize - last->size());
                last->insertRows(last->size(), chunk);
                m_total += chunk;
                count -= chunk;
            }
            changed(true);
            return;
        }
        const size_t block = blockOf(pos);
        Table* table = block_(block);
        table->insertRows(pos - m_starts[block], count);
        split(block);
        changed(false);
    }

    void remove(size_t pos, size_t count) override
    {
        sync();
        if (pos >= m_total)
            return;
        count = std::min(count, m_total - pos);
        while (count > 0) {
            const size_t block = blockOf(pos);
            Table* table = block_(block);
            const size_t local = pos - m_starts[block];
            const size_t chunk = std::min(count, table->size() - local);
            table->removeRows(local, chunk);
            if (table->size() == 0)
                m_outer->removeRows(block, 1);
            count -= chunk;
            changed(false);
            sync();
        }
        changed(false);
    }

private:
    Table* block_(size_t block) const { return &m_outer->sub(block, m_col); }

    size_t blockOf(size_t row) const
    {
        auto it = std::upper_bound(m_starts.begin(), m_starts.end(), row);
        return static_cast<size_t>(it - m_starts.begin()) - 1;
    }

    // Splits a block that grew too large into blocks of kBlockSize rows.
    void split(size_t block)
    {
        Table* table = block_(block);
        if (table->size() <= 2 * kBlockSize)
            return;
        const size_t pieces = (table->size() + kBlockSize - 1) / kBlockSize;
        m_outer->insertRows(block + 1, pieces - 1);
        table = block_(block);
        for (size_t piece = 1; piece < pieces; ++piece) {
            const size_t from = kBlockSize;
            const size_t count = std::min(kBlockSize, table->size() - from);
            table->moveRowsTo(from, count, *block_(block + piece));
        }
    }

    void changed(bool offsetsValid)
    {
        ++m_outer->modCount;
        m_synced = offsetsValid ? m_outer->modCount : std::numeric_limits<uint64_t>::max();
    }

    void sync() const
    {
        if (m_synced == m_outer->modCount)
            return;
        m_starts.clear();
        m_total = 0;
        for (size_t b = 0; b < m_outer->size(); ++b) {
            m_starts.push_back(m_total);
            m_total += block_(b)->size();
        }
        m_synced = m_outer->modCount;
    }

    Table* m_outer;
    size_t m_col;
    std::shared_ptr<void> m_keep;
    LayoutPtr m_inner;
    mutable std::vector<size_t> m_starts;
    mutable size_t m_total = 0;
    mutable uint64_t m_synced = std::numeric_limits<uint64_t>::max();
};

// ---- Forwarding base of the derived views ----

class WrapperImpl : public ViewImpl {
public:
    explicit WrapperImpl(std::shared_ptr<ViewImpl> base) : m_base(std::move(base)) {}
    size_t size() const override { return m_base->size(); }
    const Layout& layout() const override { return m_base->layout(); }
    int32_t getInt(size_t row, size_t col) const override { return m_base->getInt(row, col); }
    std::string_view getText(size_t row, size_t col) const override { return m_base->getText(row, col); }
    void setInt(size_t row, size_t col, int32_t value) override { m_base->setInt(row, col, value); }
    void setText(size_t row, size_t col, std::string_view value) override { m_base->setText(row, col, value); }
    View subview(size_t row, size_t col) override { return m_base->subview(row, col); }
    void insert(size_t pos, size_t count) override { m_base->insert(pos, count); }
    void remove(size_t pos, size_t count) override { m_base->remove(pos, count); }
    void clearSub(size_t row, size_t col) override { m_base->clearSub(row, col); }
    uint64_t modCount() const override { return m_base->modCount(); }
    std::pair<const Table*, size_t> locate(size_t row) const override
    {
        return static_cast<const ViewImpl&>(*m_base).locate(row);
    }
    std::pair<Table*, size_t> locate(size_t row) override { return m_base->locate(row); }

protected:
    std::shared_ptr<ViewImpl> m_base;
};

// ---- A view indexed on its first key columns ----

class HashImpl final : public WrapperImpl {
public:
    HashImpl(std::shared_ptr<ViewImpl> base, View map, size_t keys)
        : WrapperImpl(std::move(base)), m_map(std::move(map)), m_keys(std::min(keys, m_base->layout().props.size()))
    {
    }

    int find(const Row& key, size_t start) const override
    {
        std::vector<const Row::Cell*> cells(m_keys);
        for (size_t k = 0; k < m_keys; ++k) {
            const Prop& prop = layout().props[k];
            cells[k] = key.cell(prop.name);
            if (!cells[k] || !compatible(prop.type, cells[k]->type))
                return ViewImpl::find(key, start);
        }
        ensure();
        uint64_t h = 0;
        for (size_t k = 0; k < m_keys; ++k)
            h = mix(h, cells[k]->type == 'I' ? hashInt(cells[k]->number) : hashText(cells[k]->text));
        int best = -1;
        auto [first, last] = m_index.equal_range(h);
        for (auto it = first; it != last; ++it) {
            const size_t row = it->second;
            if (row >= start && (best < 0 || row < static_cast<size_t>(best)) && matches(key, row))
                best = static_cast<int>(row);
        }
        return best;
    }

    size_t addRow(const Row& row) override
    {
        ensure();
        const size_t pos = m_base->addRow(row);
        m_index.emplace(hashRow(pos), pos);
        m_seen = m_base->modCount();
        return pos;
    }
    void insertRows(size_t pos, const Row& row, size_t count) override
    {
        const bool atEnd = pos >= size();
        ensure();
        const size_t first = size();
        m_base->insertRows(pos, row, count);
        afterInsert(atEnd, first, count);
    }
    void insert(size_t pos, size_t count) override
    {
        const bool atEnd = pos >= size();
        ensure();
        const size_t first = size();
        m_base->insert(pos, count);
        afterInsert(atEnd, first, count);
    }
    void insertCopies(size_t pos, ViewImpl& source) override
    {
        m_base->insertCopies(pos, source);
        m_seen = kStale;
    }
    void remove(size_t pos, size_t count) override
    {
        m_base->remove(pos, count);
        m_seen = kStale;
    }
    void setRow(size_t pos, const Row& row) override
    {
        ensure();
        unindex(pos);
        m_base->setRow(pos, row);
        m_index.emplace(hashRow(pos), pos);
        m_seen = m_base->modCount();
    }
    void setInt(size_t row, size_t col, int32_t value) override
    {
        setCell(row, col, [&] { m_base->setInt(row, col, value); });
    }
    void setText(size_t row, size_t col, std::string_view value) override
    {
        setCell(row, col, [&] { m_base->setText(row, col, value); });
    }

private:
    static constexpr uint64_t kStale = std::numeric_limits<uint64_t>::max();

    static uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull + (h >> 29); }
    static uint64_t hashInt(int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)) * 0x9E3779B97F4A7C15ull; }
    static uint64_t hashText(std::string_view v) { return std::hash<std::string_view>()(v); }

    uint64_t hashRow(size_t row) const
    {
        uint64_t h = 0;
        for (size_t k = 0; k < m_keys; ++k) {
            h = mix(h, layout().props[k].type == 'I' ? hashInt(m_base->getInt(row, k)) : hashText(m_base->getText(row, k)));
        }
        return h;
    }

    bool matches(const Row& key, size_t row) const
    {
        for (const auto& cell : key.cells()) {
            const int col = layout().indexOf(cell.name);
            if (col < 0)
                return false;
            if (cell.type == 'I' ? m_base->getInt(row, static_cast<size_t>(col)) != cell.number
                                 : m_base->getText(row, static_cast<size_t>(col)) != cell.text)
                return false;
        }
        return true;
    }

    void ensure() const
    {
        if (m_seen == m_base->modCount())
            return;
        m_index.clear();
        const size_t n = m_base->size();
        m_index.reserve(n);
        for (size_t row = 0; row < n; ++row)
            m_index.emplace(hashRow(row), row);
        m_seen = m_base->modCount();
    }

    void unindex(size_t row)
    {
        auto [first, last] = m_index.equal_range(hashRow(row));
        for (auto it = first; it != last; ++it) {
            if (it->second == row) {
                m_index.erase(it);
                return;
            }
        }
    }

    void afterInsert(bool atEnd, size_t first, size_t count)
    {
        if (!atEnd) {
            m_seen = kStale;
            return;
        }
        for (size_t row = first; row < first + count; ++row)
            m_index.emplace(hashRow(row), row);
        m_seen = m_base->modCount();
    }

    template <class F>
    void setCell(size_t row, size_t col, F&& set)
    {
        if (col >= m_keys) {
            const bool inSync = m_seen == m_base->modCount();
            set();
            if (inSync)
                m_seen = m_base->modCount();
            return;
        }
        ensure();
        unindex(row);
        set();
        m_index.emplace(hashRow(row), row);
        m_seen = m_base->modCount();
    }

    View m_map; // kept with the hashed view, as it belongs to it in the file's structure
    size_t m_keys;
    mutable std::unordered_multimap<uint64_t, size_t> m_index;
    mutable uint64_t m_seen = kStale;
};

// ---- Some columns of a view ----

class ProjectImpl final : public WrapperImpl {
public:
    ProjectImpl(std::shared_ptr<ViewImpl> base, const std::vector<std::string>& props) : WrapperImpl(std::move(base))
    {
        const Layout& from = m_base->layout();
        m_layout.name = from.name;
        for (const auto& name : props) {
            const int col = from.indexOf(name);
            if (col < 0)
                continue;
            m_layout.props.push_back(from.props[static_cast<size_t>(col)]);
            m_cols.push_back(static_cast<size_t>(col));
        }
    }
    const Layout& layout() const override { return m_layout; }
    int32_t getInt(size_t row, size_t col) const override { return m_base->getInt(row, m_cols[col]); }
    std::string_view getText(size_t row, size_t col) const override { return m_base->getText(row, m_cols[col]); }
    void setInt(size_t row, size_t col, int32_t value) override { m_base->setInt(row, m_cols[col], value); }
    void setText(size_t row, size_t col, std::string_view value) override { m_base->setText(row, m_cols[col], value); }
    View subview(size_t row, size_t col) override { return m_base->subview(row, m_cols[col]); }
    void clearSub(size_t row, size_t col) override { m_base->clearSub(row, m_cols[col]); }
    int find(const Row& key, size_t start) const override { return ViewImpl::find(key, start); }

private:
    Layout m_layout;
    std::vector<size_t> m_cols;
};

} // namespace

// ---- Row-level operations shared by every kind of view ----

int ViewImpl::find(const Row& key, size_t start) const
{
    const Layout& lay = layout();
    std::vector<std::pair<size_t, const Row::Cell*>> cells;
    for (const auto& cell : key.cells()) {
        const int col = lay.indexOf(cell.name);
        if (col < 0 || !compatible(lay.props[static_cast<size_t>(col)].type, cell.type))
            return -1;
        cells.emplace_back(static_cast<size_t>(col), &cell);
    }
    const size_t n = size();
    for (size_t row = start; row < n; ++row) {
        bool equal = true;
        for (const auto& [col, cell] : cells) {
            if (cell->type == 'I' ? getInt(row, col) != cell->number : getText(row, col) != cell->text) {
                equal = false;
                break;
            }
        }
        if (equal)
            return static_cast<int>(row);
    }
    return -1;
}

void ViewImpl::writeCells(size_t pos, const Row& row, bool resetOthers)
{
    const Layout& lay = layout();
    for (size_t col = 0; col < lay.props.size(); ++col) {
        const Prop& prop = lay.props[col];
        const Row::Cell* cell = row.cell(prop.name);
        if (cell && !compatible(prop.type, cell->type))
            cell = nullptr;
        if (!cell && !resetOthers)
            continue;
        switch (prop.type) {
        case 'I': setInt(pos, col, cell ? cell->number : 0); break;
        case 'V': clearSub(pos, col); break;
        default: setText(pos, col, cell ? std::string_view(cell->text) : std::string_view()); break;
        }
    }
}

size_t ViewImpl::addRow(const Row& row)
{
    const size_t pos = size();
    insert(pos, 1);
    writeCells(pos, row, false);
    return pos;
}

void ViewImpl::insertRows(size_t pos, const Row& row, size_t count)
{
    pos = std::min(pos, size());
    insert(pos, count);
    for (size_t i = 0; i < count; ++i)
        writeCells(pos + i, row, false);
}

void ViewImpl::setRow(size_t pos, const Row& row)
{
    writeCells(pos, row, true);
}

void ViewImpl::insertCopies(size_t pos, ViewImpl& source)
{
    const size_t n = source.size();
    if (n == 0)
        return;
    // Copy first: the source may be a view of the same rows.
    auto copy = std::make_unique<Table>(std::make_shared<Layout>(source.layout()), nullptr, 0);
    copy->insertRows(0, n);
    for (size_t i = 0; i < n; ++i) {
        auto [table, row] = static_cast<const ViewImpl&>(source).locate(i);
        copy->assignRow(i, *table, row);
    }
    pos = std::min(pos, size());
    insert(pos, n);
    for (size_t i = 0; i < n; ++i) {
        auto [table, row] = locate(pos + i);
        table->assignRow(row, *copy, i);
    }
}

std::shared_ptr<ViewImpl> makeTableView(Table* table, std::shared_ptr<void> keep)
{
    return std::make_shared<TableImpl>(table, std::move(keep));
}

} // namespace detail

// ---- View ----

namespace {

bool inRange(int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

} // namespace

View::View() = default;

View::View(std::shared_ptr<detail::ViewImpl> impl) : m_impl(std::move(impl)) {}

bool View::isValid() const
{
    return m_impl != nullptr;
}

int View::size() const
{
    return m_impl ? static_cast<int>(m_impl->size()) : 0;
}

int View::propCount() const
{
    return m_impl ? static_cast<int>(m_impl->layout().props.size()) : 0;
}

int View::propIndex(std::string_view name) const
{
    return m_impl ? m_impl->layout().indexOf(name) : -1;
}

char View::propType(int col) const
{
    if (!m_impl || !inRange(col, m_impl->layout().props.size()))
        return 0;
    return m_impl->layout().props[static_cast<size_t>(col)].type;
}

std::string View::description() const
{
    return m_impl ? m_impl->layout().description() : std::string();
}

int32_t View::getInt(int row, int col) const
{
    if (propType(col) != 'I' || !inRange(row, m_impl->size()))
        return 0;
    return m_impl->getInt(static_cast<size_t>(row), static_cast<size_t>(col));
}

std::string_view View::getBytes(int row, int col) const
{
    const char type = propType(col);
    if ((type != 'B' && type != 'S') || !inRange(row, m_impl->size()))
        return {};
    return m_impl->getText(static_cast<size_t>(row), static_cast<size_t>(col));
}

void View::setInt(int row, int col, int32_t value)
{
    if (propType(col) == 'I' && inRange(row, m_impl->size()))
        m_impl->setInt(static_cast<size_t>(row), static_cast<size_t>(col), value);
}

void View::setBytes(int row, int col, std::string_view value)
{
    const char type = propType(col);
    if ((type == 'B' || type == 'S') && inRange(row, m_impl->size()))
        m_impl->setText(static_cast<size_t>(row), static_cast<size_t>(col), value);
}

View View::subview(int row, int col) const
{
    if (propType(col) != 'V' || !inRange(row, m_impl->size()))
        return View();
    return m_impl->subview(static_cast<size_t>(row), static_cast<size_t>(col));
}

int View::add(const Row& row)
{
    return m_impl ? static_cast<int>(m_impl->addRow(row)) : -1;
}

void View::insertAt(int pos, const Row& row, int count)
{
    if (m_impl && count > 0 && pos >= 0 && static_cast<size_t>(pos) <= m_impl->size())
        m_impl->insertRows(static_cast<size_t>(pos), row, static_cast<size_t>(count));
}

void View::insertViewAt(int pos, const View& rows)
{
    if (m_impl && rows.m_impl && pos >= 0 && static_cast<size_t>(pos) <= m_impl->size())
        m_impl->insertCopies(static_cast<size_t>(pos), *rows.m_impl);
}

void View::removeAt(int pos, int count)
{
    if (m_impl && count > 0 && inRange(pos, m_impl->size()))
        m_impl->remove(static_cast<size_t>(pos), static_cast<size_t>(count));
}

void View::setAt(int pos, const Row& row)
{
    if (m_impl && inRange(pos, m_impl->size()))
        m_impl->setRow(static_cast<size_t>(pos), row);
}

void View::setSize(int size)
{
    if (!m_impl || size < 0)
        return;
    const auto wanted = static_cast<size_t>(size);
    const size_t now = m_impl->size();
    if (wanted > now)
        m_impl->insert(now, wanted - now);
    else if (wanted < now)
        m_impl->remove(wanted, now - wanted);
}

int View::find(const Row& key, int start) const
{
    if (!m_impl || start < 0)
        return -1;
    return m_impl->find(key, static_cast<size_t>(start));
}

int View::findInt(int col, int32_t value, int start) const
{
    if (propType(col) != 'I' || start < 0)
        return -1;
    const size_t n = m_impl->size();
    for (auto row = static_cast<size_t>(start); row < n; ++row) {
        if (m_impl->getInt(row, static_cast<size_t>(col)) == value)
            return static_cast<int>(row);
    }
    return -1;
}

View View::blocked() const
{
    if (!m_impl)
        return View();
    const int col = m_impl->layout().indexOf("_B");
    if (col < 0 || m_impl->layout().props[static_cast<size_t>(col)].type != 'V')
        return View();
    // A blocked view needs the table of blocks itself.
    auto* table = dynamic_cast<detail::TableImpl*>(m_impl.get());
    if (!table)
        return View();
    auto [outer, row] = m_impl->locate(0);
    (void)row;
    return View(std::make_shared<detail::BlockedImpl>(outer, static_cast<size_t>(col), m_impl));
}

View View::hash(const View& map, int numKeys) const
{
    if (!m_impl || numKeys < 1)
        return View();
    return View(std::make_shared<detail::HashImpl>(m_impl, map, static_cast<size_t>(numKeys)));
}

View View::project(const std::vector<std::string>& props) const
{
    if (!m_impl)
        return View();
    return View(std::make_shared<detail::ProjectImpl>(m_impl, props));
}

View View::duplicate() const
{
    if (!m_impl)
        return View();
    auto table = std::make_shared<detail::Table>(std::make_shared<detail::Layout>(m_impl->layout()), nullptr, 0);
    const size_t n = m_impl->size();
    table->insertRows(0, n);
    for (size_t i = 0; i < n; ++i) {
        auto [source, row] = static_cast<const detail::ViewImpl&>(*m_impl).locate(i);
        table->assignRow(i, *source, row);
    }
    detail::Table* raw = table.get();
    return View(detail::makeTableView(raw, std::move(table)));
}

} // namespace metakit
