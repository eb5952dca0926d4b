#include "sound/db/ItemMask.h"

#include <algorithm>
#include <bit>

namespace OVN::DB {

uint32_t ItemMask::lastMaskFor(uint64_t bits)
{
    return 0xFFFFFFFFu >> ((0 - bits) & 31);
}

ItemMask::ItemMask(uint64_t bits) : m_data(std::make_shared<Data>())
{
    m_data->bits = bits;
    m_data->words.assign((bits + 31) / 32, 0);
    m_data->lastWordMask = lastMaskFor(bits);
}

void ItemMask::detach()
{
    if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
}

void ItemMask::set(uint64_t bit)
{
    if (bit >= m_data->bits)
        return;
    detach();
    m_data->words[bit >> 5] |= 1u << (bit & 31);
}

void ItemMask::reset(uint64_t bit)
{
    if (bit >= m_data->bits)
        return;
    detach();
    m_data->words[bit >> 5] &= ~(1u << (bit & 31));
}

void ItemMask::setAll()
{
    detach();
    std::fill(m_data->words.begin(), m_data->words.end(), 0xFFFFFFFFu);
    if (!m_data->words.empty())
        m_data->words.back() &= m_data->lastWordMask;
}

void ItemMask::grow(uint64_t bits)
{
    if (bits <= m_data->bits)
        return;
    detach();
    m_data->bits = bits;
    m_data->words.resize((bits + 31) / 32, 0);
    m_data->lastWordMask = lastMaskFor(bits);
}

void ItemMask::complement()
{
    detach();
    for (auto& word : m_data->words)
        word = ~word;
    if (!m_data->words.empty())
        m_data->words.back() &= m_data->lastWordMask;
}

bool ItemMask::any() const
{
    return std::any_of(m_data->words.begin(), m_data->words.end(), [](uint32_t w) { return w != 0; });
}

uint64_t ItemMask::count() const
{
    uint64_t n = 0;
    for (const uint32_t word : m_data->words)
        n += static_cast<uint64_t>(std::popcount(word));
    return n;
}

std::vector<uint32_t> ItemMask::setBits() const
{
    std::vector<uint32_t> bits;
    bits.reserve(count());
    const auto& words = m_data->words;
    for (size_t w = 0; w < words.size(); ++w) {
        uint32_t word = words[w];
        while (word) {
            const int low = std::countr_zero(word);
            bits.push_back(static_cast<uint32_t>(w * 32 + static_cast<size_t>(low)));
            word &= word - 1;
        }
    }
    return bits;
}

ItemMask ItemMask::fromWords(std::vector<uint32_t> words, uint64_t bits)
{
    ItemMask out(0);
    out.m_data->bits = bits;
    words.resize((bits + 31) / 32, 0);
    out.m_data->lastWordMask = lastMaskFor(bits);
    if (!words.empty())
        words.back() &= out.m_data->lastWordMask;
    out.m_data->words = std::move(words);
    return out;
}

namespace {

template <class Op>
ItemMask combine(const ItemMask& a, const ItemMask& b, uint64_t bits, Op op)
{
    std::vector<uint32_t> words((bits + 31) / 32, 0);
    const auto& wa = a.words();
    const auto& wb = b.words();
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = op(i < wa.size() ? wa[i] : 0u, i < wb.size() ? wb[i] : 0u);
    return ItemMask::fromWords(std::move(words), bits);
}

} // namespace

ItemMask ItemMask::intersect(const ItemMask& a, const ItemMask& b, uint64_t bits)
{
    return combine(a, b, bits, [](uint32_t x, uint32_t y) { return x & y; });
}

ItemMask ItemMask::unite(const ItemMask& a, const ItemMask& b, uint64_t bits)
{
    return combine(a, b, bits, [](uint32_t x, uint32_t y) { return x | y; });
}

ItemMask ItemMask::subtract(const ItemMask& a, const ItemMask& b, uint64_t bits)
{
    return combine(a, b, bits, [](uint32_t x, uint32_t y) { return x & ~y; });
}

} // namespace OVN::DB
