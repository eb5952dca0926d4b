#include "sys/fastlz/FastLZ.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixed numbers of rounds, so that every run tries the same inputs.
constexpr int kPackedRounds = 40; // two of them pack close to 4 MiB
constexpr int kRandomBlockRounds = 1500;

Bytes sample(std::mt19937& random, size_t size)
{
    Bytes out(size);
    const int kind = int(random() % 3);
    for (size_t i = 0; i < size; ++i) {
        if (kind == 0)
            out[i] = uint8_t(random());
        else if (kind == 1)
            out[i] = uint8_t("abcab cabbage\n"[(i * 7 + random() % 3) % 14]);
        else
            out[i] = i > 100000 && random() % 4 ? out[i - 70000] : uint8_t(random() % 16); // far repeats
    }
    return out;
}

// Mutated packed blocks (bit flips, overwritten bytes, cuts, inserted bytes) are unpacked into
// buffers of the right size, one byte less and far less; ASan reports any access outside them.
TEST(FastLZFuzz, DamagedBlocksNeverLeaveTheirBuffers)
{
    std::mt19937 random(20240611);
    for (int rounds = 0; rounds < kPackedRounds; ++rounds) {
        const size_t size = rounds % 20 == 0 ? (size_t(1) << 22) - random() % 1024 : random() % 70000 + 1;
        const Bytes input = sample(random, size);
        Bytes packed(fastlz_bound(size));
        const int level = int(random() % 2) + 1;
        const int n = fastlz_compress_level(level, input.data(), int(size), packed.data(), int(packed.size()));
        ASSERT_GT(n, 0);
        packed.resize(size_t(n));
        {
            Bytes out(size);
            ASSERT_EQ(fastlz_decompress(packed.data(), n, out.data(), int(out.size())), int(size));
            ASSERT_EQ(out, input);
        }
        for (int m = 0; m < 8; ++m) {
            Bytes damaged = packed;
            const int edits = int(random() % 8) + 1;
            for (int e = 0; e < edits && !damaged.empty(); ++e) {
                const size_t at = random() % damaged.size();
                switch (random() % 4) {
                case 0: damaged[at] ^= uint8_t(1u << (random() % 8)); break;
                case 1: damaged[at] = uint8_t(random()); break;
                case 2: damaged.resize(at); break;
                default: damaged.insert(damaged.begin() + at, uint8_t(random())); break;
                }
            }
            for (size_t room : {size, size - 1, size / 3}) {
                // Exactly sized heap blocks, so that ASan sees one byte past the end.
                std::vector<uint8_t> in(damaged);
                std::vector<uint8_t> out(room);
                const int got = fastlz_decompress(in.empty() ? nullptr : in.data(), int(in.size()),
                                                  out.empty() ? nullptr : out.data(), int(out.size()));
                ASSERT_GE(got, 0);
                ASSERT_LE(size_t(got), room);
            }
        }
    }
}

// Random bytes that were never packed.
TEST(FastLZFuzz, RandomBytesNeverLeaveTheirBuffers)
{
    std::mt19937 random(77);
    for (int round = 0; round < kRandomBlockRounds; ++round) {
        Bytes in(random() % 4096 + 1);
        for (auto& b : in)
            b = uint8_t(random());
        Bytes out(random() % 65536 + 1);
        const int got = fastlz_decompress(in.data(), int(in.size()), out.data(), int(out.size()));
        ASSERT_GE(got, 0);
        ASSERT_LE(size_t(got), out.size());
    }
}

} // namespace
