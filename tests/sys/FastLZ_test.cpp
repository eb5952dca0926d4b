#include "sys/fastlz/FastLZ.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes unpack(const Bytes& packed, size_t capacity)
{
    Bytes out(capacity);
    const int n = fastlz_decompress(packed.data(), int(packed.size()), out.data(), int(out.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

// Literal runs of at most 32 bytes, the first one carrying the level marker.
Bytes literalRuns(const Bytes& data, int level)
{
    Bytes out;
    for (size_t i = 0; i < data.size(); i += 32) {
        const size_t run = std::min<size_t>(32, data.size() - i);
        out.push_back(uint8_t(run - 1));
        out.insert(out.end(), data.begin() + i, data.begin() + i + run);
    }
    if (level == 2 && !out.empty())
        out[0] |= 0x20;
    return out;
}

Bytes noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(random());
    return out;
}

Bytes textLike(size_t size, uint32_t seed)
{
    static const char* const words[] = {"sound ", "preset ", "bank ", "module ", "the ", "a ", "chunk\n",
                                        "amplifier ", "cabinet ", "delay ", "reverb ", "gain=0.5; "};
    std::mt19937 random(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const std::string w = words[random() % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

struct VectorCase {
    const char* name;
    Bytes packed;
    Bytes expected;
};

TEST(FastLZ, DecodesHandBuiltVectors)
{
    // Far match source: 9000 bytes that do not repeat within a short distance.
    Bytes farSource(9000);
    for (size_t i = 0; i < farSource.size(); ++i)
        farSource[i] = uint8_t((i * 7 + i / 251) & 0xFF);
    Bytes farPacked = literalRuns(farSource, 2);
    // Length 5 (code 3), distance 9000: stored minus one, minus the far base 8191 = 808.
    for (uint8_t b : {uint8_t(3 << 5 | 31), uint8_t(255), uint8_t(808 >> 8), uint8_t(808 & 0xFF)})
        farPacked.push_back(b);
    Bytes farExpected = farSource;
    farExpected.insert(farExpected.end(), farSource.begin(), farSource.begin() + 5);

    const VectorCase cases[] = {
        {"literal run", {0x02, 'a', 'b', 'c'}, bytesOf("abc")},
        {"two literal runs", {0x00, 'x', 0x01, 'y', 'z'}, bytesOf("xyz")},
        {"short match length 3 distance 1", {0x00, 'a', 0x20, 0x00}, bytesOf("aaaa")},
        {"short match length 8 distance 2", {0x01, 'a', 'b', 0xC0, 0x01}, bytesOf("ababababab")},
        // Length 6 + 11 + 3 = 20 at distance 2 after "ab".
        {"level 1 long match", {0x01, 'a', 'b', 0xE0, 11, 0x01}, bytesOf("ababababababababababab")},
        {"level 2 long match with 255 continuation", {0x20, 'x', 0xE0, 255, 36, 0x00}, Bytes(301, 'x')},
        {"level 2 far match", farPacked, farExpected},
        {"level 2 short match", {0x20 | 0x01, 'p', 'q', 0x20, 0x01}, bytesOf("pqpqp")},
    };
    for (const auto& c : cases) {
        const Bytes& expected = c.expected;
        EXPECT_EQ(unpack(c.packed, expected.size()), expected) << c.name;
        // One byte too little room is a failure, never a partial result.
        Bytes small(expected.size() - 1);
        EXPECT_EQ(fastlz_decompress(c.packed.data(), int(c.packed.size()), small.data(), int(small.size())), 0)
            << c.name;
    }
}

TEST(FastLZ, RejectsDamagedBlocks)
{
    const struct {
        const char* name;
        Bytes packed;
    } cases[] = {
        {"level 3 marker", {0x40, 'a'}},
        {"literal run longer than the input", {0x05, 'a', 'b'}},
        {"match before the start", {0x00, 'a', 0x20, 0x05}},
        {"match without its distance byte", {0x00, 'a', 0x20}},
        {"long match without its length byte", {0x00, 'a', 0xE0}},
        {"level 2 continuation cut off", {0x20, 'a', 0xE0, 255, 255}},
        {"far match cut off", {0x20, 'a', 0x7F, 255, 0x00}},
        {"far match before the start", {0x20, 'a', 0x7F, 255, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes out(1024);
        EXPECT_EQ(fastlz_decompress(c.packed.data(), int(c.packed.size()), out.data(), int(out.size())), 0)
            << c.name;
    }
    uint8_t out[4];
    EXPECT_EQ(fastlz_decompress(out, 0, out, 4), 0);
}

TEST(FastLZ, RoundTripsAtBothLevels)
{
    const size_t sizes[] = {0, 1, 2, 3, 4, 31, 32, 33, 65, 1000, 8191, 8192, 8193, 65535, 65536, 100000,
                            (size_t(3) << 20) + 17};
    for (size_t size : sizes) {
        const Bytes inputs[] = {noise(size, uint32_t(size)), textLike(size, uint32_t(size) + 1), Bytes(size, 0x5A)};
        int kind = 0;
        for (const Bytes& input : inputs) {
            for (int level : {0, 1, 2}) { // 0: the automatic level
                Bytes packed(fastlz_bound(input.size()));
                const int n = level == 0
                    ? fastlz_compress(input.data(), int(input.size()), packed.data(), int(packed.size()))
                    : fastlz_compress_level(level, input.data(), int(input.size()), packed.data(), int(packed.size()));
                if (input.empty()) {
                    EXPECT_EQ(n, 0);
                    continue;
                }
                ASSERT_GT(n, 0) << size << " kind " << kind << " level " << level;
                packed.resize(size_t(n));
                const int expectedLevel = level != 0 ? level : (size < 65536 ? 1 : 2);
                EXPECT_EQ((packed[0] >> 5) + 1, expectedLevel);
                ASSERT_EQ(unpack(packed, input.size()), input) << size << " kind " << kind << " level " << level;
                if (kind != 0 && size >= 1000) { // repetitive data must shrink
                    EXPECT_LT(packed.size(), input.size() / 2) << size << " kind " << kind;
                }
            }
            ++kind;
        }
    }
}

TEST(FastLZ, PackingStaysWithinTheBoundAndTheGivenRoom)
{
    const Bytes input = noise(5000, 7);
    Bytes packed(fastlz_bound(input.size()));
    const int n = fastlz_compress(input.data(), int(input.size()), packed.data(), int(packed.size()));
    ASSERT_GT(n, 0);
    EXPECT_LE(size_t(n), size_t(input.size() * 1.05));
    // Too little room: nothing, rather than a write past the end.
    Bytes small(size_t(n) - 1);
    EXPECT_EQ(fastlz_compress(input.data(), int(input.size()), small.data(), int(small.size())), 0);
    EXPECT_EQ(fastlz_compress_level(3, input.data(), int(input.size()), packed.data(), int(packed.size())), 0);
}

TEST(FastLZ, LevelTwoUsesFarDistances)
{
    // A block that repeats after 20000 bytes can only be matched at level 2.
    Bytes input = noise(20000, 3);
    input.insert(input.end(), input.begin(), input.end());
    Bytes packed(fastlz_bound(input.size()));
    const int level1 = fastlz_compress_level(1, input.data(), int(input.size()), packed.data(), int(packed.size()));
    const int level2 = fastlz_compress_level(2, input.data(), int(input.size()), packed.data(), int(packed.size()));
    EXPECT_GT(level1, 40000);
    EXPECT_LT(level2, 22000);
    packed.resize(size_t(level2));
    EXPECT_EQ(unpack(packed, input.size()), input);
}

} // namespace
