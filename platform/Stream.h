#pragma once
// A non-owning front on one storage that reads and writes typed values (integers, floats,
// byte strings, UTF-16 strings) in a chosen byte order. Single-threaded.
//
// Counts and lengths read from a stream are outside input: a string whose stored count
// exceeds the bytes that remain sets the storage's error state and reads as empty. Where the
// storage cannot tell how many bytes remain, the string is read in bounded steps, so memory
// follows the bytes that really arrive, not the stored count.

#include "platform/IStorage.h"

#include <cstdint>
#include <string>

namespace OVN::GP {

enum ByteOrder : int32_t {
    kByteOrderNative = 1, // little-endian, the machine's own order
    kByteOrderSwapped = 2, // big-endian data; any value other than 1 swaps
};

class Stream {
public:
    explicit Stream(IStorage* storage = nullptr) : m_storage(storage) {}
    virtual ~Stream() = default;

    IStorage* storage() const { return m_storage; }
    void setStorage(IStorage* storage) { m_storage = storage; }
    int32_t byteOrder() const { return m_byteOrder; }
    void setByteOrder(int32_t byteOrder) { m_byteOrder = byteOrder; }

    uint8_t readUInt8();
    uint16_t readUInt16();
    uint32_t readUInt32();
    uint64_t readUInt64();
    float readFloat();

    uint64_t writeUInt8(uint8_t value);
    uint64_t writeUInt16(uint16_t value);
    uint64_t writeUInt32(uint32_t value);
    uint64_t writeUInt64(uint64_t value);
    uint64_t writeFloat(float value);
    uint64_t writeBytes(const void* data, uint64_t count);

    // Byte string: u32 count, then the bytes.
    std::string readString();
    uint64_t writeString(const std::string& text);
    // UTF-16 string: u32 unit count, then the units; UTF-8 in memory.
    std::string readUtf16String();
    uint64_t writeUtf16String(const std::string& utf8);

    // True when count bytes may still follow the position (always true when the storage
    // cannot tell). Readers call it before allocating for a stored count.
    bool canHold(uint64_t count) const;

protected:
    template <class T>
    T readValue();
    template <class T>
    uint64_t writeValue(T value);
    // Reads count units into out, bounded by the bytes that remain (see above); false
    // (storage in the error state, out empty) when they cannot all be there.
    template <class Text>
    bool readCountedUnits(uint64_t count, Text& out);

    IStorage* m_storage;
    int32_t m_byteOrder = kByteOrderNative;
};

} // namespace OVN::GP
