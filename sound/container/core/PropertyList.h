#pragma once
// The text form of an item's fields: ordered (key, value) pairs; keys may repeat and a lookup
// finds the first. A plain value; one thread at a time.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace OVN::SOUND {

class PropertyList {
public:
    using Pair = std::pair<std::string, std::string>;

    void appendUInt64(const std::string& key, uint64_t value);
    void appendUInt32(const std::string& key, uint32_t value);
    void appendCText(const std::string& key, const char* value);
    void appendText(const std::string& key, const std::string& value);

    // The value of the first pair with the key; false when absent.
    bool findText(const std::string& key, std::string& value) const;
    // The first pair's value as a decimal u32; false when absent. True also when the text does
    // not parse: the target then keeps its value.
    bool findUInt32(const std::string& key, uint32_t& value) const;

    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    const Pair& at(size_t index) const { return m_pairs.at(index); }
    std::vector<Pair>::const_iterator begin() const { return m_pairs.begin(); }
    std::vector<Pair>::const_iterator end() const { return m_pairs.end(); }

private:
    const Pair* find(const std::string& key) const;

    std::vector<Pair> m_pairs;
};

} // namespace OVN::SOUND
