#include "platform/MemoryStorage.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace OVN::GP {

namespace {
// Positions are kept as unsigned 32-bit values by callers of seek32/tell32, so an owned
// block never grows to 4 GiB or beyond.
constexpr uint64_t kMaxBlockSize = 0xFFFFFFFFull;
} // namespace

MemoryStorage::~MemoryStorage()
{
    close();
}

bool MemoryStorage::openBuffer(int32_t mode, void* data, uint64_t size)
{
    close(); // an owned block left open would leak
    m_owned = false;
    m_data = static_cast<uint8_t*>(data);
    m_size = data ? size : 0;
    m_step = 0;
    m_factor = 0.0f;
    m_position = 0;
    m_mode = mode;
    m_state = kStateGood;
    return true;
}

bool MemoryStorage::openOwned(int32_t mode, uint64_t initialSize, uint64_t step)
{
    close(); // an owned block left open would leak
    const uint64_t size = initialSize != 0 ? initialSize : step;
    m_data = size != 0 ? new uint8_t[size] : nullptr;
    m_owned = true;
    m_size = size;
    m_step = step;
    m_factor = 0.0f;
    m_position = 0;
    m_mode = mode;
    m_state = kStateGood;
    return true;
}

bool MemoryStorage::openGrowing(int32_t mode, uint64_t initialSize, float factor)
{
    close(); // an owned block left open would leak
    m_data = initialSize != 0 ? new uint8_t[initialSize] : nullptr;
    m_owned = true;
    m_size = initialSize;
    m_step = 0;
    m_factor = factor;
    m_position = 0;
    m_mode = mode;
    m_state = kStateGood;
    return true;
}

void MemoryStorage::close()
{
    if (m_owned)
        delete[] m_data;
    m_owned = false;
    m_data = nullptr;
    m_size = 0;
    m_step = 0;
    m_factor = 0.0f;
    m_position = 0;
    m_mode = 0;
    m_state = kStateClosed;
}

uint64_t MemoryStorage::read(void* destination, uint64_t count)
{
    if (!good())
        return 0;
    if (count > m_size - m_position) {
        m_state = kStateError;
        count = m_size - m_position;
    }
    if (count != 0)
        std::memcpy(destination, m_data + m_position, count);
    m_position += count;
    if (m_position >= m_size && m_state != kStateClosed && m_state != kStateError)
        m_state = kStateEnd;
    return count;
}

uint64_t MemoryStorage::grownSize(uint64_t needed) const
{
    if (!m_owned || needed > kMaxBlockSize)
        return 0;
    if (m_step != 0) {
        const uint64_t rest = needed % m_step;
        uint64_t rounded = needed;
        if (rest != 0 && __builtin_add_overflow(needed, m_step - rest, &rounded))
            rounded = kMaxBlockSize;
        return std::min(rounded, kMaxBlockSize);
    }
    if (m_factor > 0.0f) {
        // An empty block goes straight to the needed size; otherwise each round adds
        // floor(s * factor) and at least one byte, so the loop always ends.
        uint64_t size = m_size;
        if (size == 0)
            return needed;
        while (size < needed) {
            const double grow = std::floor(static_cast<double>(size) * static_cast<double>(m_factor));
            const uint64_t add = grow >= 1.0 ? static_cast<uint64_t>(std::min(grow, double(kMaxBlockSize))) : 1;
            size += add;
        }
        return std::min(size, kMaxBlockSize);
    }
    return 0;
}

uint64_t MemoryStorage::write(const void* source, uint64_t count)
{
    if (!good())
        return 0;
    if (count > m_size - m_position) {
        const uint64_t needed = m_position + count; // count <= 2^64 - 1 - position in practice
        const uint64_t newSize = count > UINT64_MAX - m_position ? 0 : grownSize(needed);
        if (newSize != 0) {
            auto* block = new uint8_t[newSize];
            if (m_position != 0)
                std::memcpy(block, m_data, m_position);
            delete[] m_data;
            m_data = block;
            m_size = newSize;
            m_state = kStateGood;
        } else {
            m_state = kStateError;
            count = m_size - m_position;
        }
    }
    if (count != 0)
        std::memcpy(m_data + m_position, source, count);
    m_position += count;
    if (m_position >= m_size && m_state != kStateClosed && m_state != kStateError)
        m_state = kStateEnd;
    return count;
}

int64_t MemoryStorage::tell()
{
    return m_state != kStateClosed ? static_cast<int64_t>(m_position) : -1;
}

void MemoryStorage::seek(int64_t offset, int32_t origin)
{
    if (m_state == kStateClosed)
        return;
    int64_t target;
    switch (origin) {
    case kSeekCurrent:
        if (!good())
            return;
        if (__builtin_add_overflow(static_cast<int64_t>(m_position), offset, &target))
            target = -1;
        break;
    case kSeekEnd:
        if (__builtin_add_overflow(static_cast<int64_t>(m_size), offset, &target))
            target = -1;
        break;
    case kSeekStart:
        target = offset;
        break;
    default:
        target = static_cast<int64_t>(m_position);
        break;
    }
    if (target < 0 || static_cast<uint64_t>(target) > m_size) {
        m_state = kStateError;
        return;
    }
    m_position = static_cast<uint64_t>(target);
    m_state = m_position == m_size ? kStateEnd : kStateGood;
}

int64_t MemoryStorage::remaining()
{
    if (m_state == kStateClosed)
        return -1;
    return static_cast<int64_t>(m_size - m_position);
}

} // namespace OVN::GP
