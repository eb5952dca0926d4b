#pragma once
// Product ids and their three-character text form: lower-case hexadecimal below 4096, base 36
// (4096 = "00G" ... 50735 = "ZZZ") above; conversions, stream reading and writing, and
// comparison. Plain values and pure functions; any thread (a stream on one thread at a time).

#include <cstdint>
#include <string>

namespace OVN::GP {

class Stream;

class ProductId {
public:
    static constexpr uint32_t kMaxValue = 50735; // 4080 + 36^3 - 1

    ProductId() = default;
    // Numbers beyond kMaxValue give the null id.
    ProductId(uint32_t value) : m_value(value <= kMaxValue ? value : 0) {}

    uint32_t value() const { return m_value; }
    bool isNull() const { return m_value == 0; }
    bool isValid() const { return m_value != 0; }

    friend bool operator==(ProductId a, ProductId b) { return a.m_value == b.m_value; }
    friend bool operator!=(ProductId a, ProductId b) { return a.m_value != b.m_value; }
    friend bool operator<(ProductId a, ProductId b) { return a.m_value < b.m_value; }

private:
    uint32_t m_value = 0;
};

// Three characters for every valid id; larger numbers give longer base-36 texts.
std::string productIdToText(uint32_t value);
inline std::string productIdToText(ProductId id) { return productIdToText(id.value()); }
// Reads the first three characters; any character that is not a digit or a letter gives 0. A
// text of hexadecimal digits only is read as hexadecimal, any other as base 36.
uint32_t productIdFromText(const std::string& text);
ProductId parseProductId(const std::string& text);

// The text as a UTF-16 stream string. False (the id unchanged) when the stream's storage is
// missing, closed, failed or not open in the needed direction, or when the read or write fails.
bool readProductIdText(ProductId& id, Stream& stream);
bool writeProductIdText(ProductId id, Stream& stream);

} // namespace OVN::GP
