#include "support/ContainerTestSupport.h"

#include "sound/container/chunk/BinaryChunk.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/chunk/PresetChunkItem.h"
#include "sound/container/core/ItemVisitor.h"
#include "sound/container/core/PropertyList.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

namespace OVN::SOUND {
namespace {

using namespace test;

Bytes writeChunk(const BinaryChunk& chunk, bool* ok = nullptr, WriteContext* context = nullptr)
{
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 64, 1.0f);
    const bool result = chunk.write(stream, context);
    if (ok)
        *ok = result;
    return Bytes(stream.memory().data(), stream.memory().data() + stream.memory().position());
}

bool readChunk(BinaryChunk& chunk, const Bytes& bytes, ReadContext* context = nullptr)
{
    Bytes copy = bytes;
    GP::MemoryStream stream;
    stream.memory().openBuffer(GP::kModeRead, copy.data(), copy.size());
    return chunk.read(stream, context);
}

Bytes contentOf(const BinaryChunk& chunk)
{
    Bytes out;
    chunk.getData([&](GP::Stream& stream, uint64_t size) {
        out.resize(size);
        return stream.storage()->read(out.data(), size) == size;
    });
    return out;
}

BinaryChunk::Writer bytesWriter(Bytes bytes)
{
    return [bytes](GP::Stream& stream) { return stream.writeBytes(bytes.data(), bytes.size()) == bytes.size(); };
}

// Takes chunk bytes itself, as an observer of a read or write may.
class ChunkTaker : public ItemVisitor {
public:
    void itemBegins(Item&) override {}
    void childrenBegin(Item&) override {}
    void childrenEnd(Item&) override {}
    void itemEnds(Item&) override {}
    bool wantsChunkData() const override { return true; }
    bool chunkData(const BinaryChunk&, GP::Stream& stream) override { return stream.writeBytes("XYZ", 3) == 3; }
    bool chunkData(BinaryChunk&, GP::Stream& stream, uint64_t count) override
    {
        taken.resize(count);
        return stream.storage()->read(taken.data(), count) == count;
    }
    Bytes taken;
};

TEST(BinaryChunk, StoredForms)
{
    BinaryChunk empty;
    EXPECT_EQ(writeChunk(empty), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    BinaryChunk filled;
    ASSERT_TRUE(filled.setData(bytesWriter({7, 8, 9}), false));
    EXPECT_EQ(filled.size(), 3u);
    EXPECT_EQ(writeChunk(filled), (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 7, 8, 9}));
    EXPECT_EQ(contentOf(filled), (Bytes{7, 8, 9}));

    BinaryChunk back;
    ASSERT_TRUE(readChunk(back, writeChunk(filled)));
    EXPECT_EQ(contentOf(back), (Bytes{7, 8, 9}));
    BinaryChunk copy(back);
    EXPECT_EQ(contentOf(copy), (Bytes{7, 8, 9}));

    BinaryChunk zero;
    ASSERT_TRUE(readChunk(zero, writeChunk(empty)));
    EXPECT_FALSE(zero.holdsBytes());
    EXPECT_FALSE(zero.getData([](GP::Stream&, uint64_t) { return true; }));
}

TEST(BinaryChunk, DeferredWriterSerialisesTheStateAtEveryWrite)
{
    int state = 1;
    int calls = 0;
    BinaryChunk chunk;
    ASSERT_TRUE(chunk.setData(
        [&](GP::Stream& stream) {
            ++calls;
            return stream.writeUInt32(uint32_t(state)) == 4;
        },
        true));
    EXPECT_EQ(writeChunk(chunk), (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    state = 2;
    EXPECT_EQ(writeChunk(chunk), (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(calls, 2);
    // New bytes replace the writer.
    ASSERT_TRUE(chunk.setData(bytesWriter({5}), false));
    EXPECT_FALSE(chunk.hasDeferredWriter());
    EXPECT_EQ(writeChunk(chunk), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5}));
    // A failing writer fails the write.
    chunk.setData([](GP::Stream&) { return false; }, true);
    bool ok = true;
    writeChunk(chunk, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(chunk.setData(BinaryChunk::Writer(), false));
}

TEST(BinaryChunk, ObserverTakesTheBytesAndTheChunkBecomesExternal)
{
    BinaryChunk source;
    source.setData(bytesWriter({1, 2, 3, 4}), false);
    ChunkTaker taker;
    ReadContext readContext;
    readContext.firstObserver = &taker;
    BinaryChunk chunk;
    ASSERT_TRUE(readChunk(chunk, writeChunk(source), &readContext));
    EXPECT_EQ(taker.taken, (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(chunk.isExternal());
    bool ok = true;
    writeChunk(chunk, &ok);
    EXPECT_FALSE(ok);

    WriteContext writeContext;
    writeContext.firstObserver = &taker;
    EXPECT_EQ(writeChunk(chunk, &ok, &writeContext), (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'X', 'Y', 'Z'}));
    EXPECT_TRUE(ok);
}

TEST(BinaryChunk, DamagedLengthsAreRefusedBeforeAllocating)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"version 2", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"length beyond the bytes", {1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {"length of a terabyte", {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"length cut off", {1, 0, 0, 0, 4, 0}},
    };
    for (const auto& c : cases) {
        BinaryChunk chunk;
        EXPECT_FALSE(readChunk(chunk, c.bytes)) << c.name;
    }
    // A reader of the caller's takes the content instead of the chunk.
    BinaryChunk chunk;
    Bytes seen;
    chunk.setReader([&](GP::Stream& stream, uint64_t length) {
        seen.resize(length);
        return stream.storage()->read(seen.data(), length) == length;
    });
    ASSERT_TRUE(readChunk(chunk, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 6, 7}));
    EXPECT_EQ(seen, (Bytes{6, 7}));
    EXPECT_FALSE(chunk.holdsBytes());
}

TEST(ChunkItems, FrameLayouts)
{
    BinaryChunkItem fresh;
    Bytes bytes = writeTree(fresh);
    // Header 40, class frame header 20, base frame 24, then the own fields.
    ASSERT_EQ(bytes.size(), 40u + 20 + 24 + 20 + 8);
    EXPECT_EQ(u64At(bytes, 40), 64u);
    EXPECT_EQ(u32At(bytes, 52), kKindBinaryChunkItem);
    EXPECT_EQ(Bytes(bytes.begin() + 84, bytes.begin() + 104),
              (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    PresetChunkItem preset;
    preset.chunk().chunkNumber = 3;
    ASSERT_TRUE(preset.setData(bytesWriter({0xAA, 0xBB, 0xCC}), false));
    bytes = writeTree(preset);
    EXPECT_EQ(u32At(bytes, 52), kKindPresetChunkItem);
    EXPECT_EQ(Bytes(bytes.begin() + 84, bytes.end() - 8),
              (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 3, 0, 0, 0, 0, 0, 0, 0}));

    std::unique_ptr<Item> clone = preset.clone();
    auto* copy = static_cast<PresetChunkItem*>(clone.get());
    EXPECT_EQ(copy->chunk().chunkNumber, 3u);
    EXPECT_EQ(contentOf(copy->chunk()), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(Bytes(bytes.begin() + 40, bytes.end()), [&] {
        Bytes c = writeTree(*copy);
        return Bytes(c.begin() + 40, c.end());
    }());

    PresetChunkItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    EXPECT_EQ(writeTree(back), bytes);
    PropertyList list;
    back.getProperties(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0), (PropertyList::Pair{"binary-chunk-size", "3"}));
}

TEST(ChunkItems, ReservedWordIsReadAndWrittenAsZero)
{
    BinaryChunkItem item;
    Bytes bytes = writeTree(item);
    setU32At(bytes, 100, 0x55555555);
    BinaryChunkItem back;
    ASSERT_EQ(readTree(back, bytes).code(), 0u);
    setU32At(bytes, 100, 0);
    EXPECT_EQ(writeTree(back), bytes);
}

TEST(ChunkItems, StatusCodes)
{
    BinaryChunkItem item;
    const Bytes good = writeTree(item);
    const struct {
        const char* name;
        size_t offset;
        uint32_t status;
    } cases[] = {
        {"content word", 80, Status::kBadVersion},
        {"item version", 84, Status::kBadVersion},
        {"chunk version", 88, Status::kNotSupported},
    };
    for (const auto& c : cases) {
        Bytes bad = good;
        setU32At(bad, c.offset, 9);
        BinaryChunkItem back;
        EXPECT_EQ(readTree(back, bad).code(), c.status) << c.name;
    }
    // Unloaded chunk items list nothing and refuse their data.
    PresetChunkItem preset;
    preset.setData(bytesWriter({1}), false);
    const Bytes stored = writeTree(preset);
    PresetChunkItem skipped;
    ReadContext context;
    context.filterMode = ReadContext::kSkipListed;
    context.filterKinds.insert({kKindPresetChunkItem, kDomainId});
    ASSERT_EQ(readTree(skipped, stored, context).code(), 0u);
    PropertyList list;
    skipped.getProperties(list);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(skipped.getData([](GP::Stream&, uint64_t) { return true; }));
}

} // namespace
} // namespace OVN::SOUND
