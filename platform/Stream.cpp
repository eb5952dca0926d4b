#include "platform/Stream.h"

#include "platform/TextConversion.h"

#include <algorithm>
#include <cstring>

namespace OVN::GP {

namespace {

// Counts read from a storage that cannot tell its size are read in steps of this many bytes,
// so a damaged count costs at most one step of memory beyond the bytes that really exist.
constexpr uint64_t kUnboundedReadStep = 64 * 1024;

inline uint8_t swapBytes(uint8_t v) { return v; }
inline uint16_t swapBytes(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t swapBytes(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swapBytes(uint64_t v) { return __builtin_bswap64(v); }

} // namespace

template <class T>
T Stream::readValue()
{
    T value{};
    if (!m_storage || m_storage->read(&value, sizeof value) != sizeof value)
        return T{}; // a short read reads as zero; the storage's state tells the caller
    if (m_byteOrder != kByteOrderNative && sizeof(T) > 1)
        value = swapBytes(value);
    return value;
}

template <class T>
uint64_t Stream::writeValue(T value)
{
    if (!m_storage)
        return 0;
    if (m_byteOrder != kByteOrderNative && sizeof(T) > 1)
        value = swapBytes(value);
    return m_storage->write(&value, sizeof value);
}

uint8_t Stream::readUInt8() { return readValue<uint8_t>(); }
uint16_t Stream::readUInt16() { return readValue<uint16_t>(); }
uint32_t Stream::readUInt32() { return readValue<uint32_t>(); }
uint64_t Stream::readUInt64() { return readValue<uint64_t>(); }

float Stream::readFloat()
{
    const uint32_t bits = readValue<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t Stream::writeUInt8(uint8_t value) { return writeValue(value); }
uint64_t Stream::writeUInt16(uint16_t value) { return writeValue(value); }
uint64_t Stream::writeUInt32(uint32_t value) { return writeValue(value); }
uint64_t Stream::writeUInt64(uint64_t value) { return writeValue(value); }

uint64_t Stream::writeFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeValue(bits);
}

uint64_t Stream::writeBytes(const void* data, uint64_t count)
{
    return m_storage ? m_storage->write(data, count) : 0;
}

bool Stream::canHold(uint64_t count) const
{
    if (!m_storage)
        return false;
    const int64_t remaining = m_storage->remaining();
    return remaining < 0 || static_cast<uint64_t>(remaining) >= count;
}

template <class Text>
bool Stream::readCountedUnits(uint64_t count, Text& out)
{
    constexpr uint64_t unitSize = sizeof(typename Text::value_type);
    out.clear();
    if (count == 0)
        return true;
    const uint64_t byteCount = count * unitSize; // count is a stored u32: no overflow
    const int64_t remaining = m_storage->remaining();
    if (remaining >= 0) {
        if (static_cast<uint64_t>(remaining) < byteCount) {
            m_storage->setState(kStateError);
            return false;
        }
        // The storage vouches for the bytes; a short read still leaves the rest zero.
        out.assign(count, 0);
        m_storage->read(out.data(), byteCount);
        return true;
    }
    // Size unknown: grow only by what really arrives.
    constexpr uint64_t stepUnits = kUnboundedReadStep / unitSize;
    while (out.size() < count) {
        const uint64_t step = std::min<uint64_t>(stepUnits, count - out.size());
        const size_t done = out.size();
        out.resize(done + step);
        if (m_storage->read(out.data() + done, step * unitSize) != step * unitSize) {
            Text().swap(out);
            m_storage->setState(kStateError);
            return false;
        }
    }
    return true;
}

std::string Stream::readString()
{
    std::string text;
    if (!m_storage)
        return text;
    const uint32_t count = readUInt32();
    readCountedUnits(count, text);
    return text;
}

uint64_t Stream::writeString(const std::string& text)
{
    const uint32_t count = static_cast<uint32_t>(text.size());
    uint64_t written = writeUInt32(count);
    if (count != 0)
        written += writeBytes(text.data(), count);
    return written;
}

std::string Stream::readUtf16String()
{
    if (!m_storage)
        return {};
    const uint32_t count = readUInt32();
    if (count == 0)
        return {};
    std::u16string units;
    if (!readCountedUnits(count, units))
        return {};
    if (m_byteOrder != kByteOrderNative)
        for (char16_t& unit : units)
            unit = static_cast<char16_t>(swapBytes(static_cast<uint16_t>(unit)));
    return wideToUtf8(units);
}

uint64_t Stream::writeUtf16String(const std::string& utf8)
{
    std::u16string units = utf8ToWide(utf8);
    const uint32_t count = static_cast<uint32_t>(units.size());
    uint64_t written = writeUInt32(count);
    if (count != 0) {
        if (m_byteOrder != kByteOrderNative)
            for (char16_t& unit : units)
                unit = static_cast<char16_t>(swapBytes(static_cast<uint16_t>(unit)));
        written += writeBytes(units.data(), uint64_t(count) * 2);
    }
    return written;
}

} // namespace OVN::GP
