#pragma once
// A bounded map that forgets its least recently used keys first. Used under the database
// mutex.

#include <cstdint>
#include <list>
#include <map>
#include <utility>

namespace OVN::DB {

template <class Key, class Value>
class LruCache {
public:
    explicit LruCache(uint32_t capacity) : m_capacity(capacity) {}

    // The stored value (the key becomes the most recently used), or null on a miss.
    Value* lookup(const Key& key)
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return nullptr;
        touch(it);
        return &it->second.first;
    }

    void store(const Key& key, Value value)
    {
        auto it = m_map.find(key);
        if (it != m_map.end()) {
            it->second.first = std::move(value);
            touch(it);
            return;
        }
        m_recency.push_front(key);
        m_map.emplace(key, std::make_pair(std::move(value), m_recency.begin()));
        trim();
    }

    void setCapacity(uint32_t capacity)
    {
        m_capacity = capacity;
        trim();
    }

    void clear()
    {
        m_map.clear();
        m_recency.clear();
    }

    uint32_t capacity() const { return m_capacity; }
    size_t size() const { return m_map.size(); }
    bool contains(const Key& key) const { return m_map.count(key) != 0; }

    // Visits every stored value, leaving the recency order alone.
    template <class F>
    void forEach(F&& visit)
    {
        for (auto& [key, entry] : m_map)
            visit(key, entry.first);
    }

private:
    using Map = std::map<Key, std::pair<Value, typename std::list<Key>::iterator>>;

    void touch(typename Map::iterator it)
    {
        m_recency.splice(m_recency.begin(), m_recency, it->second.second);
    }

    void trim()
    {
        while (m_recency.size() > m_capacity) {
            m_map.erase(m_recency.back());
            m_recency.pop_back();
        }
    }

    uint32_t m_capacity;
    Map m_map;
    std::list<Key> m_recency; // most recently used first
};

} // namespace OVN::DB
