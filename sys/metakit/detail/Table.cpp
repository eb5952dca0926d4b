#include "sys/metakit/detail/Table.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace metakit::detail {

namespace {

// Order keys leave room for this many inserts between two neighbours before a renumbering.
constexpr int64_t kOrderGap = int64_t{1} << 20;

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string parseName(std::string_view text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
    if (pos == start)
        throw std::invalid_argument("view description: name expected at " + std::to_string(start));
    return std::string(text.substr(start, pos - start));
}

} // namespace

int Layout::indexOf(std::string_view prop) const
{
    for (size_t i = 0; i < props.size(); ++i) {
        if (props[i].name == prop)
            return static_cast<int>(i);
    }
    return -1;
}

std::string Layout::description() const
{
    std::string out = name + "[";
    for (size_t i = 0; i < props.size(); ++i) {
        if (i)
            out += ',';
        if (props[i].type == 'V') {
            out += props[i].sub->description();
        } else {
            out += props[i].name;
            out += ':';
            out += props[i].type;
        }
    }
    return out + "]";
}

void Layout::assignSqlNames(const std::string& prefix)
{
    sqlName = prefix.empty() ? name : prefix + "/" + name;
    for (auto& prop : props) {
        if (prop.sub)
            prop.sub->assignSqlNames(sqlName);
    }
}

void Layout::collectSqlNames(std::vector<std::string>& out) const
{
    out.push_back(sqlName);
    for (const auto& prop : props) {
        if (prop.sub)
            prop.sub->collectSqlNames(out);
    }
}

LayoutPtr parseView(std::string_view text, size_t& pos)
{
    auto layout = std::make_shared<Layout>();
    layout->name = parseName(text, pos);
    if (pos >= text.size() || text[pos] != '[')
        throw std::invalid_argument("view description: '[' expected after " + layout->name);
    ++pos;
    if (pos < text.size() && text[pos] == ']') {
        ++pos;
        return layout;
    }
    for (;;) {
        const size_t start = pos;
        std::string name = parseName(text, pos);
        Prop prop;
        if (pos < text.size() && text[pos] == '[') {
            pos = start;
            prop.sub = parseView(text, pos);
            prop.name = prop.sub->name;
            prop.type = 'V';
        } else {
            if (pos + 1 >= text.size() || text[pos] != ':')
                throw std::invalid_argument("view description: type expected after " + name);
            prop.name = std::move(name);
            prop.type = text[pos + 1];
            if (prop.type != 'I' && prop.type != 'B' && prop.type != 'S')
                throw std::invalid_argument("view description: unsupported type of " + prop.name);
            pos += 2;
        }
        if (layout->indexOf(prop.name) >= 0)
            throw std::invalid_argument("view description: property named twice: " + prop.name);
        layout->props.push_back(std::move(prop));
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            continue;
        }
        if (pos < text.size() && text[pos] == ']') {
            ++pos;
            return layout;
        }
        throw std::invalid_argument("view description: ',' or ']' expected in " + layout->name);
    }
}

std::vector<LayoutPtr> parseViews(std::string_view text)
{
    std::vector<LayoutPtr> views;
    size_t pos = 0;
    while (pos < text.size()) {
        views.push_back(parseView(text, pos));
        if (pos < text.size()) {
            if (text[pos] != ',')
                throw std::invalid_argument("storage description: ',' expected between views");
            ++pos;
        }
    }
    return views;
}

bool sameStructure(const Layout& a, const Layout& b)
{
    return a.description() == b.description();
}

// ---- Table ----

Table::Table(LayoutPtr layout_, Tracker* tracker_, int64_t parentRid_)
    : layout(std::move(layout_)), tracker(tracker_), parentRid(parentRid_), cols(layout->props.size())
{
}

Table::~Table()
{
    if (listed && tracker)
        tracker->dirtyTables.erase(this);
}

void Table::markDirty(size_t row)
{
    dirty[row] = 1;
    if (tracker && !listed) {
        tracker->dirtyTables.insert(this);
        listed = true;
    }
}

void Table::markAllDirty()
{
    for (size_t row = 0; row < size(); ++row) {
        markDirty(row);
        for (auto& column : cols) {
            if (!column.subs.empty() && column.subs[row])
                column.subs[row]->markAllDirty();
        }
    }
}

void Table::renumber()
{
    for (size_t i = 0; i < ord.size(); ++i) {
        const int64_t wanted = static_cast<int64_t>(i) * kOrderGap;
        if (ord[i] != wanted) {
            ord[i] = wanted;
            markDirty(i);
        }
    }
}

void Table::insertRows(size_t pos, size_t count)
{
    if (count == 0)
        return;
    pos = std::min(pos, size());
    // Order keys strictly between the neighbours, evenly spread.
    auto keysFit = [&] {
        if (pos == 0 || pos == size())
            return true;
        return ord[pos] - ord[pos - 1] > static_cast<int64_t>(count);
    };
    if (!keysFit())
        renumber();
    std::vector<int64_t> keys(count);
    if (size() == 0) {
        for (size_t i = 0; i < count; ++i)
            keys[i] = static_cast<int64_t>(i) * kOrderGap;
    } else if (pos == size()) {
        for (size_t i = 0; i < count; ++i)
            keys[i] = ord.back() + static_cast<int64_t>(i + 1) * kOrderGap;
    } else if (pos == 0) {
        for (size_t i = 0; i < count; ++i)
            keys[i] = ord.front() - static_cast<int64_t>(count - i) * kOrderGap;
    } else {
        const int64_t low = ord[pos - 1];
        const int64_t step = (ord[pos] - low) / static_cast<int64_t>(count + 1);
        for (size_t i = 0; i < count; ++i)
            keys[i] = low + static_cast<int64_t>(i + 1) * step;
    }
    std::vector<int64_t> ids(count, 0);
    if (tracker) {
        for (auto& id : ids)
            id = layout->nextRid++;
    }
    rid.insert(rid.begin() + pos, ids.begin(), ids.end());
    ord.insert(ord.begin() + pos, keys.begin(), keys.end());
    dirty.insert(dirty.begin() + pos, count, 0);
    for (size_t c = 0; c < cols.size(); ++c) {
        auto& column = cols[c];
        switch (layout->props[c].type) {
        case 'I': column.ints.insert(column.ints.begin() + pos, count, 0); break;
        case 'V': {
            std::vector<std::unique_ptr<Table>> blanks(count);
            column.subs.insert(column.subs.begin() + pos, std::make_move_iterator(blanks.begin()),
                               std::make_move_iterator(blanks.end()));
            break;
        }
        default: column.texts.insert(column.texts.begin() + pos, count, std::string()); break;
        }
    }
    for (size_t i = 0; i < count; ++i)
        markDirty(pos + i);
    ++modCount;
}

void Table::scheduleDelete(size_t row)
{
    if (tracker && rid[row] != 0)
        layout->deleted.push_back(rid[row]);
    for (auto& column : cols) {
        if (column.subs.empty() || !column.subs[row])
            continue;
        Table& child = *column.subs[row];
        for (size_t r = 0; r < child.size(); ++r)
            child.scheduleDelete(r);
    }
}

void Table::removeRows(size_t pos, size_t count)
{
    if (pos >= size())
        return;
    count = std::min(count, size() - pos);
    if (count == 0)
        return;
    for (size_t r = pos; r < pos + count; ++r)
        scheduleDelete(r);
    const auto first = static_cast<std::ptrdiff_t>(pos);
    const auto last = static_cast<std::ptrdiff_t>(pos + count);
    rid.erase(rid.begin() + first, rid.begin() + last);
    ord.erase(ord.begin() + first, ord.begin() + last);
    dirty.erase(dirty.begin() + first, dirty.begin() + last);
    for (auto& column : cols) {
        if (!column.ints.empty())
            column.ints.erase(column.ints.begin() + first, column.ints.begin() + last);
        if (!column.texts.empty())
            column.texts.erase(column.texts.begin() + first, column.texts.begin() + last);
        if (!column.subs.empty())
            column.subs.erase(column.subs.begin() + first, column.subs.begin() + last);
    }
    ++modCount;
}

void Table::setInt(size_t row, size_t col, int32_t value)
{
    if (cols[col].ints[row] == value)
        return;
    cols[col].ints[row] = value;
    markDirty(row);
    ++modCount;
}

void Table::setText(size_t row, size_t col, std::string_view value)
{
    if (layout->props[col].type == 'S')
        value = value.substr(0, value.find('\0'));
    std::string& cell = cols[col].texts[row];
    if (cell == value)
        return;
    cell.assign(value);
    markDirty(row);
    ++modCount;
}

Table& Table::sub(size_t row, size_t col)
{
    auto& slot = cols[col].subs[row];
    if (!slot)
        slot = std::make_unique<Table>(layout->props[col].sub, tracker, rid[row]);
    return *slot;
}

void Table::clearSub(size_t row, size_t col)
{
    auto& slot = cols[col].subs[row];
    if (slot && slot->size() > 0)
        slot->removeRows(0, slot->size());
}

void Table::assignRow(size_t row, const Table& source, size_t srow)
{
    for (size_t c = 0; c < cols.size(); ++c) {
        const Prop& prop = layout->props[c];
        const int sc = source.layout->indexOf(prop.name);
        const bool match = sc >= 0 && source.layout->props[static_cast<size_t>(sc)].type == prop.type;
        switch (prop.type) {
        case 'I': setInt(row, c, match ? source.cols[static_cast<size_t>(sc)].ints[srow] : 0); break;
        case 'V': {
            clearSub(row, c);
            const Table* from = match ? source.subOrNull(srow, static_cast<size_t>(sc)) : nullptr;
            if (from && from->size() > 0) {
                Table& to = sub(row, c);
                to.insertRows(0, from->size());
                for (size_t r = 0; r < from->size(); ++r)
                    to.assignRow(r, *from, r);
            }
            break;
        }
        default:
            setText(row, c, match ? std::string_view(source.cols[static_cast<size_t>(sc)].texts[srow]) : std::string_view());
            break;
        }
    }
    markDirty(row);
}

void Table::moveRowsTo(size_t pos, size_t count, Table& target)
{
    const size_t at = target.size();
    for (size_t i = 0; i < count; ++i) {
        const size_t r = pos + i;
        target.rid.push_back(rid[r]);
        target.ord.push_back(at + i == 0 ? 0 : target.ord.back() + kOrderGap);
        target.dirty.push_back(0);
        for (size_t c = 0; c < cols.size(); ++c) {
            auto& from = cols[c];
            auto& to = target.cols[c];
            switch (layout->props[c].type) {
            case 'I': to.ints.push_back(from.ints[r]); break;
            case 'V': to.subs.push_back(std::move(from.subs[r])); break;
            default: to.texts.push_back(std::move(from.texts[r])); break;
            }
        }
        target.markDirty(at + i);
    }
    ++target.modCount;
    // The rows live on in target: drop them here without scheduling a deletion.
    const auto first = static_cast<std::ptrdiff_t>(pos);
    const auto last = static_cast<std::ptrdiff_t>(pos + count);
    rid.erase(rid.begin() + first, rid.begin() + last);
    ord.erase(ord.begin() + first, ord.begin() + last);
    dirty.erase(dirty.begin() + first, dirty.begin() + last);
    for (auto& column : cols) {
        if (!column.ints.empty())
            column.ints.erase(column.ints.begin() + first, column.ints.begin() + last);
        if (!column.texts.empty())
            column.texts.erase(column.texts.begin() + first, column.texts.begin() + last);
        if (!column.subs.empty())
            column.subs.erase(column.subs.begin() + first, column.subs.begin() + last);
    }
    ++modCount;
}

} // namespace metakit::detail
