#pragma once
// The 16-byte identity of an item in GUID field layout (u32, u16, u16, 8 bytes), with its
// stored form and its decimal text form. A plain value; any thread.

#include <array>
#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
class Uuid;
} // namespace OVN::GP

namespace OVN::SOUND {

class ItemId {
public:
    ItemId() = default;

    // A new random version-4 identity.
    static ItemId createRandom();
    // The fields of a UUID taken from its bytes in text order (the first eight hexadecimal
    // digits of the text are data1).
    static ItemId fromUuid(const GP::Uuid& uuid);
    GP::Uuid toUuid() const;

    // u32, u16, u16 in the stream's byte order, then the 8 bytes.
    void write(GP::Stream& stream) const;
    void read(GP::Stream& stream);

    // The three numbers and the 8 bytes in decimal, separated by single spaces.
    std::string toText() const;
    bool isNull() const;

    friend bool operator==(const ItemId&, const ItemId&) = default;

    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
};

} // namespace OVN::SOUND
