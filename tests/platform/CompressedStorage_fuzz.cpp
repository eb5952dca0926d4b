// Damaged compressed documents (cut short, bits flipped, chunk headers with random fields) fed
// to every reading path: continuous reads, seeks, the chunk walk, typed stream reads and the
// zlib storage on its own. Run under AddressSanitizer; bounded in time, fixed seed.

#include "platform/MemoryStorage.h"
#include "platform/MemoryStream.h"
#include "platform/compression/CompressedMemoryStream.h"
#include "platform/compression/CompressedStorage.h"
#include "platform/compression/ZLibStorage.h"

#include "CompressionTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <numeric>

using namespace OVN::GP;
using namespace compression_test;

namespace {

// Fixed numbers of damaged documents per test, so that every run tries the same inputs.
constexpr size_t kTruncations = 400;
constexpr size_t kFlips = 1500;
constexpr size_t kHeaderRounds = 2000;
const char* const kName = "Fuzz";
constexpr uint32_t kVersion = 3;

struct Reference {
    Bytes document;
    Bytes data;
    // [begin, end) of each zlib payload in the document.
    std::vector<std::pair<size_t, size_t>> zlibPayloads;
};

Reference makeReference()
{
    Reference ref;
    const Bytes first = sampleData(6000, 41);
    const Bytes stored = randomData(200, 42);
    const Bytes second = sampleData(3000, 43);
    const Bytes last = randomData(50, 44);
    MemoryStorage memory;
    memory.openGrowing(kModeReadWrite, 256, 0.5f);
    {
        CompressedStorage s;
        s.attach(&memory, kName, kVersion, false);
        s.beginChunk(fourCharCode("one "));
        s.write(first.data(), first.size());
        s.beginChunk(fourCharCode("two "));
        s.setCompression(kCompressionNone);
        s.write(stored.data(), stored.size());
        s.beginChunk(fourCharCode("nil "));
        s.write(stored.data(), 0);
        s.beginChunk(fourCharCode("thre"));
        s.setCompression(kCompressionZlib);
        for (size_t at = 0; at < second.size(); at += 700)
            s.write(second.data() + at, std::min<size_t>(700, second.size() - at));
        // A stored chunk last, so that no cut can fall after the last byte of data.
        s.beginChunk(fourCharCode("four"));
        s.setCompression(kCompressionNone);
        s.write(last.data(), last.size());
    }
    ref.document.assign(memory.data(), memory.data() + memory.position());
    for (const Bytes* part : {&first, &stored, &second, &last})
        ref.data.insert(ref.data.end(), part->begin(), part->end());
    for (size_t at = 60; at + 24 <= ref.document.size();) {
        uint32_t method, storedSize;
        std::memcpy(&method, ref.document.data() + at + 12, 4);
        std::memcpy(&storedSize, ref.document.data() + at + 16, 4);
        if (method == kCompressionZlib && storedSize != 0)
            ref.zlibPayloads.emplace_back(at + 24, at + 24 + storedSize);
        at += 24 + storedSize;
    }
    return ref;
}

struct Outcome {
    Bytes data;
    int32_t state;
};

Outcome readWhole(Bytes document, size_t piece)
{
    MemoryStorage memory;
    memory.openBuffer(kModeRead, document.data(), document.size());
    CompressedStorage s;
    s.attach(&memory, kName, kVersion, false);
    Outcome outcome;
    Bytes buffer(piece);
    for (int guard = 0; guard < 100000; ++guard) {
        const uint64_t got = s.read(buffer.data(), piece);
        EXPECT_LE(got, piece);
        outcome.data.insert(outcome.data.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
        if (got < piece)
            break;
    }
    outcome.state = s.state();
    return outcome;
}

// Every other reading path over the same bytes; only the absence of faults is checked.
void exercise(Bytes document, std::mt19937& random)
{
    {
        MemoryStorage memory;
        memory.openBuffer(kModeRead, document.data(), document.size());
        CompressedStorage s;
        s.attach(&memory, kName, kVersion, false);
        uint32_t version = 0;
        const int check = s.checkDocument(version);
        EXPECT_TRUE(check >= -4 && check <= 1);
        const int32_t order = s.byteOrder();
        EXPECT_TRUE(order == 1 || order == 2);
        Bytes buffer(300);
        for (int i = 0; i < 64; ++i) {
            if (s.chunkId() == kChunkIdNone || !s.good())
                break;
            const uint64_t want = std::min<uint64_t>(s.chunkSize(), random() % 300);
            EXPECT_LE(s.read(buffer.data(), want), want);
            s.skipChunk();
        }
    }
    {
        MemoryStorage memory;
        memory.openBuffer(kModeRead, document.data(), document.size());
        CompressedStorage s;
        s.attach(&memory, kName, kVersion, false);
        Bytes buffer(2000);
        for (int i = 0; i < 6; ++i) {
            const int64_t offset = static_cast<int64_t>(random() % 16000) - 2000;
            s.seek(offset, static_cast<int32_t>(random() % 3));
            const uint64_t want = random() % buffer.size();
            EXPECT_LE(s.read(buffer.data(), want), want);
            EXPECT_TRUE(s.state() >= kStateGood && s.state() <= kStateError);
        }
    }
    {
        MemoryStream source;
        source.memory().openBuffer(kModeRead, document.data(), document.size());
        CompressedMemoryStream in;
        in.open(source, kName, kVersion);
        for (int i = 0; i < 40 && in.storage()->good(); ++i) {
            switch (random() % 6) {
            case 0: in.readUInt8(); break;
            case 1: in.readUInt16(); break;
            case 2: in.readUInt32(); break;
            case 3: in.readUInt64(); break;
            case 4: in.readString(); break;
            default: in.readUtf16String(); break;
            }
        }
    }
    {
        // The zlib storage alone over what should be the first chunk's payload.
        if (document.size() > 84) {
            MemoryStorage memory;
            memory.openBuffer(kModeRead, document.data() + 84, document.size() - 84);
            ZLibStorage zlib;
            ASSERT_TRUE(zlib.open(&memory, 6000));
            Bytes buffer(7000);
            EXPECT_LE(zlib.read(buffer.data(), 6000), 6000u);
            zlib.seek(static_cast<int64_t>(random() % 7000), kSeekStart);
            EXPECT_LE(zlib.read(buffer.data(), 500), 500u);
            zlib.seek(-static_cast<int64_t>(random() % 100), kSeekCurrent);
            zlib.read(nullptr, 0);
        }
    }
}

size_t randomPiece(std::mt19937& random)
{
    static const size_t pieces[] = {1, 3, 64, 1000, 4096, 1 << 16};
    return pieces[random() % 6];
}

} // namespace

TEST(CompressedStorageFuzz, TruncatedDocumentsNeverReadAsWhole)
{
    const Reference ref = makeReference();
    ASSERT_EQ(readWhole(ref.document, 4096).data, ref.data);
    std::mt19937 random(1106);
    std::vector<size_t> lengths(ref.document.size());
    std::iota(lengths.begin(), lengths.end(), size_t(0));
    std::shuffle(lengths.begin(), lengths.end(), random);
    lengths.resize(std::min(lengths.size(), kTruncations));
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        const Bytes cut(ref.document.begin(), ref.document.begin() + static_cast<long>(length));
        const Outcome outcome = readWhole(cut, randomPiece(random));
        EXPECT_FALSE(outcome.data == ref.data && outcome.state != kStateError);
        exercise(cut, random);
    }
}

TEST(CompressedStorageFuzz, FlippedBitsGiveErrorsNotCrashesOrSilentlyWrongData)
{
    const Reference ref = makeReference();
    ASSERT_EQ(ref.zlibPayloads.size(), 2u);
    std::mt19937 random(2106);
    for (size_t round = 0; round < kFlips; ++round) {
        Bytes damaged = ref.document;
        // Half of the rounds flip one bit inside a zlib payload, where damage must show.
        const bool inZlib = random() % 2 == 0;
        size_t at;
        if (inZlib) {
            const auto [begin, end] = ref.zlibPayloads[random() % 2];
            at = begin + random() % (end - begin);
            damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        } else {
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i) {
                // Headers are where the structure is: aim at them most of the time.
                at = random() % 2 ? random() % damaged.size() : random() % 150;
                damaged[at % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            }
        }
        const Outcome outcome = readWhole(damaged, randomPiece(random));
        EXPECT_TRUE(outcome.state >= kStateGood && outcome.state <= kStateError);
        // A flipped bit in zlib data is caught, unless it was an unused padding bit.
        if (inZlib && outcome.state != kStateError) {
            EXPECT_EQ(outcome.data, ref.data) << "flip at " << at;
        }
        exercise(damaged, random);
    }
}

TEST(CompressedStorageFuzz, ChunkHeadersWithRandomFields)
{
    std::mt19937 random(3106);
    static const char* const tags[] = {"-vo-", "-ov-", "atad", "data", "-VO-", "-OV-"};
    static const uint32_t methods[] = {kCompressionZlib, kCompressionNone, 0, 0xFFFFFFFF};
    const Bytes packed = compress(sampleData(2000, 5));
    for (size_t round = 0; round < kHeaderRounds; ++round) {
        DocumentBuilder builder;
        const int chunks = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < chunks; ++i) {
            builder.bigEndian = random() % 2;
            builder.raw(tags[random() % 6]);
            switch (random() % 3) {
            case 0: builder.u32(random() % 4); break;
            case 1: builder.u8(static_cast<uint8_t>(random() % 3)).raw(Bytes{0, 0, 0}); break;
            default: builder.u32(random()); break;
            }
            builder.u32(random()).u32(methods[random() % 4]);
            // Sizes: small, near the data, or anything.
            const uint32_t sizes[] = {static_cast<uint32_t>(random() % 64),
                                      static_cast<uint32_t>(packed.size()), 2000,
                                      static_cast<uint32_t>(random())};
            builder.u32(sizes[random() % 4]).u32(sizes[random() % 4]);
            if (random() % 2)
                builder.raw(packed);
            else
                builder.raw(randomData(random() % 64, static_cast<uint32_t>(random())));
        }
        readWhole(builder.bytes, randomPiece(random));
        exercise(builder.bytes, random);
    }
}
