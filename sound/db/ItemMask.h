#pragma once
// A set of item rows as a bit mask of 32-bit words (bit i: row i of the items), the unit of
// query evaluation. Copies share their words until one of them changes. Used under the
// database mutex.

#include <cstdint>
#include <memory>
#include <vector>

namespace OVN::DB {

class ItemMask {
public:
    ItemMask() : ItemMask(0) {}
    // bits clear bits.
    explicit ItemMask(uint64_t bits);

    uint64_t bitCount() const { return m_data->bits; }
    bool test(uint64_t bit) const { return bit < m_data->bits && (m_data->words[bit >> 5] >> (bit & 31)) & 1u; }
    // Bits at or beyond the bit count are ignored.
    void set(uint64_t bit);
    void reset(uint64_t bit);
    void setAll();
    // Grows with clear bits to at least bits.
    void grow(uint64_t bits);
    void complement();
    bool any() const;
    uint64_t count() const;
    // Set bits in ascending order.
    std::vector<uint32_t> setBits() const;

    // A new mask of bits bits holding the word-wise AND (OR) of the two.
    static ItemMask intersect(const ItemMask& a, const ItemMask& b, uint64_t bits);
    static ItemMask unite(const ItemMask& a, const ItemMask& b, uint64_t bits);
    // a AND NOT b.
    static ItemMask subtract(const ItemMask& a, const ItemMask& b, uint64_t bits);

    const std::vector<uint32_t>& words() const { return m_data->words; }
    // A mask of bits bits holding the given words (bits beyond bits cleared).
    static ItemMask fromWords(std::vector<uint32_t> words, uint64_t bits);

private:
    struct Data {
        std::vector<uint32_t> words;
        uint64_t bits = 0;
        uint32_t lastWordMask = 0xFFFFFFFFu;
    };
    void detach();
    static uint32_t lastMaskFor(uint64_t bits);
    std::shared_ptr<Data> m_data;
};

} // namespace OVN::DB
