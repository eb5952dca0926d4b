// Damaged and random chunk blocks through the reader; built with AddressSanitizer and
// UndefinedBehaviorSanitizer as well.
#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"

#include "platform/MemoryStream.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <vector>

using namespace OVN::VLTR::DB;
namespace GP = OVN::GP;
using GP::IStorage;
using GP::MemoryStream;
using GP::Stream;

// The largest single allocation while a watch is open (the shared allocation counter).
using AllocationWatch = vt_test::LargestAllocationWatch;

namespace {

constexpr size_t kSmallAllocation = 512 * 1024;

// A storage that cannot tell its size (like a decompressing storage): reads from a memory
// block but reports remaining() = -1.
class BlindStorage : public IStorage {
public:
    explicit BlindStorage(const std::vector<uint8_t>& data) : m_data(data)
    {
        m_inner.openBuffer(GP::kModeRead, m_data.data(), m_data.size());
        m_mode = GP::kModeRead;
        m_state = GP::kStateGood;
    }
    uint64_t read(void* destination, uint64_t count) override
    {
        if (!good())
            return 0;
        const uint64_t got = m_inner.read(destination, count);
        m_state = m_inner.state();
        return got;
    }
    uint64_t write(const void*, uint64_t) override { return 0; }
    int64_t tell() override { return m_inner.tell(); }
    void seek(int64_t offset, int32_t origin) override
    {
        m_inner.seek(offset, origin);
        m_state = m_inner.state();
    }

private:
    std::vector<uint8_t> m_data;
    GP::MemoryStorage m_inner;
};

std::vector<uint8_t> bytesOf(const MemoryStream& stream)
{
    const GP::MemoryStorage& m = stream.memory();
    return std::vector<uint8_t>(m.data(), m.data() + m.position());
}

void setU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// A sound chunk with texts, nesting and an identifier, as a seed for damage.
std::vector<uint8_t> sampleChunk()
{
    MemoryStream stream;
    stream.memory().openOwned(GP::kModeReadWrite, 0, 128);
    {
        ChunkBlockWrite outer(stream, 1);
        outer.write(uint32_t(42));
        outer.write(std::string("first text"));
        {
            ChunkBlockWrite inner(stream, 2);
            inner.writeString("wide text", &Stream::writeUtf16String);
            inner.write(1.5f);
            { ChunkBlockWrite empty(stream, 3); }
            writeUuidBlock(stream, OVN::VLTR::Guid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}});
        }
        outer.write(uint16_t(7));
        outer.write(std::string("last"));
    }
    { ChunkBlockWrite sibling(stream, 4); sibling.write(true); }
    return bytesOf(stream);
}

// Reads a block at the stream's position with a random mix of field reads and nested blocks.
void walkBlock(Stream& stream, std::mt19937& random, int depth, size_t inputSize)
{
    ChunkBlockRead block(stream);
    for (int op = 0; op < 10; ++op) {
        switch (random() % 7) {
        case 0: {
            uint8_t v = 0;
            block.read(v);
            break;
        }
        case 1: {
            uint16_t v = 0;
            block.read(v);
            break;
        }
        case 2: {
            uint32_t v = 0;
            block.read(v);
            break;
        }
        case 3: {
            std::string text;
            block.readString(text);
            EXPECT_LE(text.size(), inputSize);
            break;
        }
        case 4: {
            std::string text;
            block.readString(text, &Stream::readUtf16String);
            EXPECT_LE(text.size(), inputSize * 2);
            break;
        }
        case 5:
            if (depth < 4)
                walkBlock(stream, random, depth + 1, inputSize);
            break;
        default: {
            OVN::VLTR::Guid uuid;
            readUuidBlock(stream, uuid);
            break;
        }
        }
    }
    if (random() % 2)
        block.finish();
}

// Reads blocks one after another until the stream ends or fails, as a loader of a list of
// blocks does; every block must leave the stream further on.
void walkStream(Stream& stream, std::mt19937& random, size_t inputSize)
{
    IStorage* storage = stream.storage();
    for (int blocks = 0; storage->good() && blocks < 64; ++blocks) {
        const int64_t before = storage->tell();
        if (before >= static_cast<int64_t>(inputSize))
            break;
        walkBlock(stream, random, 0, inputSize);
        ASSERT_TRUE(storage->tell() > before || !storage->good())
            << "reader went back from " << before << " to " << storage->tell();
    }
}

} // namespace

// Lengths and counts that the storage could hold but the block cannot: refused before the
// decoder allocates, in a storage that is large and in one that cannot tell its size.
TEST(ChunkBlockFuzz, LengthsBeyondTheBlockAreRefusedWithoutAllocating)
{
    MemoryStream stream;
    stream.memory().openOwned(GP::kModeReadWrite, 0, 4096);
    {
        ChunkBlockWrite block(stream, 1);
        block.write(std::string("short"));
    }
    std::vector<uint8_t> data = bytesOf(stream);
    const size_t textLengthAt = 20;
    setU32(data, textLengthAt, 3000000); // fits the storage below, not the block
    data.resize(4 * 1024 * 1024, 'x');

    for (bool utf16 : {false, true}) {
        for (bool blind : {false, true}) {
            SCOPED_TRACE(std::string(utf16 ? "utf16 " : "utf8 ") + (blind ? "unknown size" : "memory"));
            MemoryStream memory;
            memory.memory().openBuffer(GP::kModeRead, data.data(), data.size());
            BlindStorage blindStorage(data);
            Stream blindStream(&blindStorage);
            Stream& s = blind ? blindStream : static_cast<Stream&>(memory);
            std::string text = "kept";
            {
                AllocationWatch watch;
                ChunkBlockRead block(s);
                EXPECT_FALSE(block.readString(text, utf16 ? &Stream::readUtf16String : &Stream::readString));
                EXPECT_FALSE(block.isValid());
                EXPECT_LT(watch.largest(), kSmallAllocation);
            }
            EXPECT_EQ(text, "kept");
            EXPECT_EQ(s.storage()->tell(), 29); // the block's end
        }
    }
}

// A huge stored end in a storage that cannot tell its size: the text is then bounded only by
// the bytes that really arrive.
TEST(ChunkBlockFuzz, HugeEndInStorageOfUnknownSize)
{
    std::vector<uint8_t> data(20 + 4 + 100, 'y');
    setU32(data, 0, kChunkBlockMagic);
    setU32(data, 4, kChunkBlockFormat);
    setU32(data, 8, 1);
    setU32(data, 12, 1);
    setU32(data, 16, 0x7FFFFFF0);
    setU32(data, 20, 0x7FFFFF00);
    BlindStorage storage(data);
    Stream stream(&storage);
    AllocationWatch watch;
    {
        ChunkBlockRead block(stream);
        std::string text;
        EXPECT_FALSE(block.readString(text));
        EXPECT_FALSE(block.isValid());
    }
    EXPECT_LT(watch.largest(), kSmallAllocation);
}

// Random damage to a sound chunk and random bytes: no crash, no out-of-bounds access (under
// the sanitizers), no large allocation, and every reader loop ends.
TEST(ChunkBlockFuzz, RandomDamage)
{
    const std::vector<uint8_t> seed = sampleChunk();
    std::mt19937 random(20240917u);
    const uint32_t interesting[] = {0, 1, 8, 20, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u,
                                    kChunkBlockMagic, kChunkBlockMagicOld};
    // A fixed number of rounds, so that every run tries the same inputs.
    for (int rounds = 1; rounds <= 5000; ++rounds) {
        std::vector<uint8_t> data;
        if (random() % 8 == 0) {
            data.resize(random() % 96);
            for (uint8_t& b : data)
                b = static_cast<uint8_t>(random());
        } else {
            data = seed;
            for (int n = 1 + random() % 3; n > 0; --n) {
                const size_t word = (random() % (data.size() / 4)) * 4;
                switch (random() % 4) {
                case 0:
                    data[random() % data.size()] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    setU32(data, word, interesting[random() % std::size(interesting)]);
                    break;
                case 2:
                    setU32(data, word, static_cast<uint32_t>(random() % (data.size() + 16)));
                    break;
                default:
                    data.resize(random() % data.size());
                    if (data.size() < 4)
                        data.resize(4);
                    break;
                }
            }
        }

        MemoryStream memory;
        memory.memory().openBuffer(GP::kModeRead, data.data(), data.size());
        BlindStorage blind(data);
        Stream blindStream(&blind);
        for (Stream* stream : {static_cast<Stream*>(&memory), &blindStream}) {
            stream->setByteOrder(random() % 4 ? GP::kByteOrderNative : GP::kByteOrderSwapped);
            AllocationWatch watch;
            walkStream(*stream, random, data.size());
            ASSERT_LT(watch.largest(), kSmallAllocation) << "round " << rounds;
        }
    }
}
