#include "engine/persistence/UuidBlock.h"

#include "engine/persistence/ChunkBlock.h"

namespace OVN::VLTR::DB {

namespace {
constexpr int32_t kUuidBlockVersion = 1;
constexpr size_t kUuidBytes = 16;
constexpr size_t kUuidTextLength = 24;         // base64 of the 16 bytes
constexpr size_t kUuidTextLengthPrefix4 = 28;  // 4 leading bytes, then the identifier
constexpr size_t kUuidTextLengthPrefix8 = 32;  // 8 leading bytes, then the identifier
} // namespace

void writeUuidBlock(OVN::GP::Stream& stream, const Guid& uuid)
{
    ChunkBlockWrite block(stream, kUuidBlockVersion);
    block.write(uuid.data1);
    block.write(uuid.data2);
    block.write(uuid.data3);
    for (uint8_t byte : uuid.data4)
        block.write(byte);
    block.close();
}

bool readUuidBlock(OVN::GP::Stream& stream, Guid& uuid)
{
    ChunkBlockRead block(stream);
    block.read(uuid.data1);
    block.read(uuid.data2);
    block.read(uuid.data3);
    for (uint8_t& byte : uuid.data4)
        block.read(byte);
    return block.finish();
}

bool readUuidBytes(Guid& uuid, const uint8_t (&decoded)[kUuidTextBufferSize], size_t textLength)
{
    if (textLength < kUuidTextLength)
        return false;
    size_t offset = 0;
    if (textLength == kUuidTextLengthPrefix4)
        offset = 4;
    else if (textLength == kUuidTextLengthPrefix8)
        offset = 8;
    static_assert(8 + kUuidBytes <= kUuidTextBufferSize);
    const uint8_t* p = decoded + offset;
    uuid.data1 = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    uuid.data2 = static_cast<uint16_t>(p[4] | p[5] << 8);
    uuid.data3 = static_cast<uint16_t>(p[6] | p[7] << 8);
    for (size_t i = 0; i < 8; ++i)
        uuid.data4[i] = p[8 + i];
    return true;
}

} // namespace OVN::VLTR::DB
