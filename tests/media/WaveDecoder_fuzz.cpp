// Damaged WAV files: the decoder must refuse them or read them short, never read outside the
// bytes present, allocate by a stated size or loop. Fixed seeds and round counts.

#include "engine/ab/AudioBlock.h"
#include "media/wave/ChunkList.h"
#include "media/wave/WaveDecoderStream.h"
#include "platform/MemoryStorage.h"
#include "platform/MemoryStream.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace OVN::MEDIA;
using namespace vt_media_test;

// A memory storage that, like a pipe, cannot tell how many bytes remain.
class BlindStorage : public OVN::GP::MemoryStorage {
public:
    int64_t remaining() override { return -1; }
};

std::vector<Bytes> seedFiles()
{
    std::vector<Bytes> seeds;
    seeds.push_back(pcm16File(2, 300));
    Bytes chunks;
    putChunk(chunks, "fmt ", formatBody(3, 1, 8000, 32));
    putChunk(chunks, "LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0});
    putChunk(chunks, "data", Bytes(4 * 50, 0x3F));
    putChunk(chunks, "cue ", Bytes{1, 2, 3}, false);
    seeds.push_back(riffWave(chunks));
    Bytes eight;
    putChunk(eight, "fmt ", formatBody(1, 3, 8000, 8));
    putChunk(eight, "data", Bytes(3 * 33, 200));
    seeds.push_back(riffWave(eight));
    return seeds;
}

Bytes mutate(const Bytes& seed, std::mt19937& rng)
{
    Bytes b = seed;
    const uint32_t kinds = 1 + rng() % 4;
    for (uint32_t k = 0; k < kinds && !b.empty(); ++k) {
        const size_t at = rng() % b.size();
        switch (rng() % 6) {
        case 0: // one random byte
            b[at] = uint8_t(rng());
            break;
        case 1: { // an extreme 32-bit value where a size may stand
            static const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF0, 17, 3};
            const uint32_t v = extremes[rng() % 8];
            for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
                b[at + i] = uint8_t(v >> (8 * i));
            break;
        }
        case 2: // cut the file
            b.resize(at);
            break;
        case 3: // drop a few bytes
            b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + rng() % 7)));
            break;
        case 4: { // a field of the format chunk (offsets 20..35 in the seeds)
            const size_t field = 20 + rng() % 16;
            if (field < b.size())
                b[field] = uint8_t(rng());
            break;
        }
        default: // duplicate a stretch
            b.insert(b.begin() + long(at), b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + rng() % 40)));
            break;
        }
    }
    return b;
}

void decodeEverything(Bytes bytes, bool blind, std::mt19937& rng)
{
    BlindStorage blindStorage;
    OVN::GP::MemoryStorage plainStorage;
    OVN::GP::MemoryStorage& storage = blind ? blindStorage : plainStorage;
    storage.openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
    WaveDecoderStream decoder;
    ASSERT_TRUE(decoder.attach(&storage, true, false));
    if (decoder.open()) {
        const AudioFormat f = decoder.format();
        ASSERT_TRUE(f.valid);
        ASSERT_GT(f.channels, 0u);
        // A frame count that promises more than the bytes present would make callers allocate
        // for audio that does not exist (where the storage can tell its size).
        if (!blind) {
            ASSERT_LE(uint64_t(f.frameCount) * f.channels, bytes.size());
        }
        OVN::AB::AudioBlock block(1 + rng() % 4, 1 + rng() % 300);
        uint64_t total = 0;
        for (int i = 0; i < 10000; ++i) {
            const uint32_t n = decoder.read(block);
            ASSERT_LE(n, block.frameCount());
            if (n == 0)
                break;
            total += n;
        }
        ASSERT_LE(total, f.frameCount);
        decoder.seek(rng() % (f.frameCount + 10));
        decoder.read(block);
    }
    decoder.detach();

    // The chunk list alone, rewritten into memory: never larger than what it read plus pads.
    Bytes again = bytes;
    OVN::GP::MemoryStorage source;
    source.openBuffer(OVN::GP::kModeRead, again.data(), again.size());
    OVN::GP::Stream in(&source);
    ChunkList list;
    list.read(in, false);
    ASSERT_LE(list.size(), bytes.size() / 8 + 1);
}

TEST(WaveDecoderFuzz, DamagedFilesAreRefusedOrReadShort)
{
    std::mt19937 rng(20261218);
    const std::vector<Bytes> seeds = seedFiles();
    for (int round = 0; round < 6000; ++round) {
        const Bytes& seed = seeds[size_t(round) % seeds.size()];
        const Bytes bytes = mutate(seed, rng);
        SCOPED_TRACE(round);
        decodeEverything(bytes, round % 3 == 0, rng);
        if (HasFatalFailure())
            return;
    }
}

TEST(WaveDecoderFuzz, RandomBytesBehindAValidHeader)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes b;
        putId(b, "RIFF");
        putU32(b, rng() % 2 ? 0xFFFFFFFF : uint32_t(rng() % 600));
        putId(b, "WAVE");
        const size_t n = rng() % 500;
        for (size_t i = 0; i < n; ++i) {
            // Mostly chunk ids the reader knows, so the damage reaches its chunk parsers.
            if (i % 8 == 0 && rng() % 2) {
                putId(b, rng() % 2 ? "fmt " : "data");
                i += 3;
            } else {
                b.push_back(uint8_t(rng()));
            }
        }
        SCOPED_TRACE(round);
        decodeEverything(b, round % 2 == 0, rng);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
