#include "sound/container/core/ItemId.h"

#include "platform/Stream.h"
#include "platform/Uuid.h"

#include <fmt/format.h>

namespace OVN::SOUND {

ItemId ItemId::createRandom()
{
    return fromUuid(ovn::commons::fastRandomUuid());
}

ItemId ItemId::fromUuid(const GP::Uuid& uuid)
{
    const auto& b = uuid.bytes();
    ItemId id;
    id.data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    id.data2 = static_cast<uint16_t>(b[4] << 8 | b[5]);
    id.data3 = static_cast<uint16_t>(b[6] << 8 | b[7]);
    for (size_t i = 0; i < 8; ++i)
        id.data4[i] = b[8 + i];
    return id;
}

GP::Uuid ItemId::toUuid() const
{
    std::array<uint8_t, 16> b{};
    b[0] = uint8_t(data1 >> 24);
    b[1] = uint8_t(data1 >> 16);
    b[2] = uint8_t(data1 >> 8);
    b[3] = uint8_t(data1);
    b[4] = uint8_t(data2 >> 8);
    b[5] = uint8_t(data2);
    b[6] = uint8_t(data3 >> 8);
    b[7] = uint8_t(data3);
    for (size_t i = 0; i < 8; ++i)
        b[8 + i] = data4[i];
    return GP::Uuid(b);
}

void ItemId::write(GP::Stream& stream) const
{
    stream.writeUInt32(data1);
    stream.writeUInt16(data2);
    stream.writeUInt16(data3);
    stream.writeBytes(data4.data(), data4.size());
}

void ItemId::read(GP::Stream& stream)
{
    data1 = stream.readUInt32();
    data2 = stream.readUInt16();
    data3 = stream.readUInt16();
    for (auto& byte : data4)
        byte = stream.readUInt8();
}

std::string ItemId::toText() const
{
    std::string text = fmt::format("{} {} {}", data1, data2, data3);
    for (uint8_t byte : data4)
        text += fmt::format(" {}", byte);
    return text;
}

bool ItemId::isNull() const
{
    return *this == ItemId();
}

} // namespace OVN::SOUND
