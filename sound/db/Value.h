#pragma once
// The values that cross the sound database's interface: shared lists of indices, texts and
// values (copies share the elements until one of them changes) and the tagged value of a
// property. Plain values: a list or value is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace OVN::DB {

// A list whose copies share their elements; the first change made through a copy that is
// shared gives that copy elements of its own.
template <class T>
class SharedList {
public:
    using value_type = T;
    SharedList() : m_items(std::make_shared<std::vector<T>>()) {}
    SharedList(std::initializer_list<T> items) : m_items(std::make_shared<std::vector<T>>(items)) {}

    size_t size() const { return m_items->size(); }
    bool empty() const { return m_items->empty(); }
    const T& operator[](size_t i) const { return (*m_items)[i]; }
    auto begin() const { return m_items->cbegin(); }
    auto end() const { return m_items->cend(); }
    const std::vector<T>& items() const { return *m_items; }
    long useCount() const { return m_items.use_count(); }

    void push_back(T item)
    {
        if (m_items->size() >= static_cast<size_t>(INT32_MAX))
            throw std::length_error("list too long");
        detach();
        m_items->push_back(std::move(item));
    }
    void clear()
    {
        detach();
        m_items->clear();
    }

    friend bool operator==(const SharedList& a, const SharedList& b) { return *a.m_items == *b.m_items; }

private:
    void detach()
    {
        if (m_items.use_count() > 1)
            m_items = std::make_shared<std::vector<T>>(*m_items);
    }
    std::shared_ptr<std::vector<T>> m_items;
};

using IndexList = SharedList<int32_t>;
using StringList = SharedList<std::string>;

// A date-time as the 64-bit tick count of a posix time: microseconds since the start of the
// proleptic Gregorian calendar's day 0.
struct DateTime {
    int64_t ticks = kNotADateTime;
    static constexpr int64_t kNotADateTime = 0x7FFFFFFFFFFFFFFE;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The tagged value of a property. Tags: 0 empty, 1 integer, 2 text, 3 text list, 4 date-time.
class Value {
public:
    enum Tag { Empty = 0, Integer = 1, Text = 2, TextList = 3, Time = 4 };

    Value() = default;
    Value(int32_t number) : m_value(number) {}
    Value(std::string text) : m_value(std::move(text)) {}
    Value(const char* text) : m_value(std::string(text)) {}
    Value(StringList texts) : m_value(std::move(texts)) {}
    Value(DateTime time) : m_value(time) {}

    Tag tag() const { return static_cast<Tag>(m_value.index()); }
    bool isEmpty() const { return tag() == Empty; }
    // Reading an alternative the value does not hold gives its default.
    int32_t integer() const;
    const std::string& text() const;
    const StringList& textList() const;
    DateTime dateTime() const;

    friend bool operator==(const Value& a, const Value& b) { return a.m_value == b.m_value; }

private:
    std::variant<std::monostate, int32_t, std::string, StringList, DateTime> m_value;
};

using ValueList = SharedList<Value>;

} // namespace OVN::DB
