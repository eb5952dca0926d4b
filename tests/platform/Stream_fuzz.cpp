// Damaged and random input for the stream readers; built with AddressSanitizer as well.
#include "platform/MemoryStream.h"
#include "platform/RangeLimitingStorage.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <vector>

using namespace OVN::GP;

// The largest single allocation while a watch is open (the shared allocation counter).
using AllocationWatch = vt_test::LargestAllocationWatch;

namespace {

// A storage that cannot tell its size (like a decompressing storage): reads from a memory
// block but reports remaining() = -1.
class BlindStorage : public IStorage {
public:
    explicit BlindStorage(std::vector<uint8_t> data) : m_data(std::move(data))
    {
        m_inner.openBuffer(kModeRead, m_data.data(), m_data.size());
        m_mode = kModeRead;
        m_state = kStateGood;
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
    MemoryStorage m_inner;
};

constexpr size_t kSmallAllocation = 256 * 1024;

std::vector<uint8_t> overlongCountFollowedBy(size_t bodyBytes)
{
    std::vector<uint8_t> data = {0xF0, 0xFF, 0xFF, 0xFF}; // 0xFFFFFFF0 little-endian
    for (size_t i = 0; i < bodyBytes; ++i)
        data.push_back(static_cast<uint8_t>('a' + i % 26));
    return data;
}

} // namespace

TEST(StreamFuzz, OverlongCountInMemoryStream)
{
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16);
        auto data = overlongCountFollowedBy(100);
        MemoryStream stream;
        stream.memory().openBuffer(kModeRead, data.data(), data.size());
        std::string text = "x";
        {
            AllocationWatch watch;
            text = utf16 ? stream.readUtf16String() : stream.readString();
            EXPECT_LT(watch.largest(), kSmallAllocation);
        }
        EXPECT_EQ(text, "");
        EXPECT_EQ(stream.storage()->state(), kStateError);
    }
}

TEST(StreamFuzz, OverlongCountInStorageOfUnknownSize)
{
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16);
        BlindStorage blind(overlongCountFollowedBy(200000));
        ASSERT_EQ(blind.remaining(), -1);
        Stream stream(&blind);
        std::string text = "x";
        {
            AllocationWatch watch;
            text = utf16 ? stream.readUtf16String() : stream.readString();
            // Read in steps: never much more than the bytes that really exist.
            EXPECT_LT(watch.largest(), 2 * 200000 + kSmallAllocation);
        }
        EXPECT_EQ(text, "");
        EXPECT_EQ(blind.state(), kStateError);
    }
}

TEST(StreamFuzz, OverlongCountInsideWindow)
{
    auto data = overlongCountFollowedBy(100);
    data.resize(4096, 'z');
    MemoryStorage inner;
    inner.openBuffer(kModeRead, data.data(), data.size());
    RangeLimitingStorage window;
    window.open(&inner, false, 0, 64);
    Stream stream(&window);
    AllocationWatch watch;
    EXPECT_EQ(stream.readString(), "");
    EXPECT_LT(watch.largest(), kSmallAllocation);
    EXPECT_EQ(window.state(), kStateError);
}

TEST(StreamFuzz, UnknownSizeStillReadsLongStrings)
{
    std::vector<uint8_t> data = {0x40, 0x0D, 0x03, 0x00}; // 200000
    data.resize(4 + 200000, 'q');
    BlindStorage blind(data);
    Stream stream(&blind);
    EXPECT_EQ(stream.readString(), std::string(200000, 'q'));
    EXPECT_TRUE(blind.good());
}

// Random bytes through every reader: no crash, no read out of bounds (under ASan), strings
// never longer than the input, and a bounded run time.
TEST(StreamFuzz, RandomInput)
{
    std::mt19937 random(20240611u);
    for (int round = 0; round < 5000; ++round) {
        std::vector<uint8_t> data(random() % 48);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random());
        // Counts are mostly small so that some strings really fit.
        if (data.size() >= 4 && random() % 2)
            data[1] = data[2] = data[3] = 0, data[0] %= 24;

        MemoryStream memory;
        memory.memory().openBuffer(kModeRead, data.data(), data.size());
        BlindStorage blind(data);
        Stream blindStream(&blind);
        for (Stream* stream : {static_cast<Stream*>(&memory), &blindStream}) {
            stream->setByteOrder(random() % 2 ? kByteOrderNative : kByteOrderSwapped);
            for (int op = 0; op < 6 && stream->storage()->good(); ++op) {
                switch (random() % 4) {
                case 0:
                    EXPECT_LE(stream->readString().size(), data.size());
                    break;
                case 1:
                    EXPECT_LE(stream->readUtf16String().size(), data.size() * 2);
                    break;
                case 2:
                    stream->readUInt16();
                    break;
                default:
                    stream->readFloat();
                    break;
                }
            }
        }
    }
}
