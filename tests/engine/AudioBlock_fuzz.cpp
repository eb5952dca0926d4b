// Damaged and random stored audio blocks; built with AddressSanitizer as well.
#include "engine/ab/AudioBlock.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace OVN::AB;
namespace GP = OVN::GP;

namespace {

// A storage that cannot tell its size (like a decompressing storage): reads from a memory
// block but reports remaining() = -1.
class BlindStorage : public GP::IStorage {
public:
    explicit BlindStorage(std::vector<uint8_t>& data) {
        m_inner.openBuffer(GP::kModeRead, data.data(), data.size());
        m_mode = GP::kModeRead;
        m_state = GP::kStateGood;
    }
    uint64_t read(void* destination, uint64_t count) override {
        if (!good())
            return 0;
        const uint64_t got = m_inner.read(destination, count);
        m_state = m_inner.state();
        return got;
    }
    uint64_t write(const void*, uint64_t) override { return 0; }
    int64_t tell() override { return m_inner.tell(); }
    void seek(int64_t offset, int32_t origin) override {
        m_inner.seek(offset, origin);
        m_state = m_inner.state();
    }

private:
    GP::MemoryStorage m_inner;
};

std::vector<uint8_t> storedBlock(uint32_t channels, uint32_t frames) {
    AudioBlock block(channels, frames);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t f = 0; f < frames; ++f)
            block.channel(c)[f] = float(f) / float(frames + 1);
    GP::MemoryStream stream;
    stream.memory().openOwned(GP::kModeReadWrite, 0, 1024);
    block.writeToStream(stream);
    return std::vector<uint8_t>(stream.memory().data(), stream.memory().data() + stream.memory().position());
}

void readInto(AudioBlock& block, GP::IStorage& storage) {
    GP::Stream stream(&storage);
    if (block.readFromStream(stream)) {
        EXPECT_LE(block.frameCount(), block.capacity());
        EXPECT_LE(block.channelCount(), kMaxBlockChannels);
        // Every sample the block claims is there to be read.
        for (uint32_t c = 0; c < block.channelCount(); ++c)
            if (block.channel(c) != nullptr)
                block.peak(c);
    }
}

// Mutated headers and truncations of valid stored blocks, read through a storage that knows its
// size and through one that does not, into blocks of several shapes.
TEST(AudioBlockFuzz, DamagedStoredBlocksNeverOverrunOrOverallocate) {
    std::mt19937 random(20240611);
    const std::vector<uint8_t> seeds[] = {storedBlock(2, 100), storedBlock(1, 7), storedBlock(8, 33)};
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = seeds[round % 3];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const uint32_t at = random() % (bytes.size() < 16 ? bytes.size() : 16); // mostly the header
            bytes[at] = uint8_t(random());
        }
        if (random() % 3 == 0)
            bytes.resize(random() % bytes.size());

        AudioBlock shapes[3];
        shapes[1].allocate(1, 16);
        shapes[2].allocate(4, 256);
        for (AudioBlock& block : shapes) {
            GP::MemoryStorage known;
            known.openBuffer(GP::kModeRead, bytes.data(), bytes.size());
            readInto(block, known);
            BlindStorage blind(bytes);
            readInto(block, blind);
        }
    }
}

} // namespace
