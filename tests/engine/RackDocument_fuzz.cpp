// The older binary rack block as outside data: damaged copies of a sound block (flipped bits,
// cut ends, overwritten counts and lengths) are read into a rack; whatever the reader makes of
// them it stays inside the bytes, allocates by what is there, and a refused block leaves the
// rack as it was.

#include "RackDocumentFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace vt_doc;
using RackDocumentFuzz = XmlSuite;

std::vector<uint8_t> sourceBlock(int32_t version)
{
    DocRoot source(false);
    source.addFixedUnits();
    source.addMovable(kDriveType, 0.25f, 3);
    source.addMovable(kDelayType, 0.5f, 7);
    source.addMovable(kReverbType, 0.75f, 9);
    return rackBlockBytes(source, version, "Fuzzed sound");
}

void readDamaged(const std::vector<uint8_t>& bytes)
{
    DocRoot target(false);
    target.addFixedUnits();
    DocUnit* kept = target.addMovable(kReverbType, 0.1f, 4);
    if (!readRackBlock(target, bytes)) {
        ASSERT_EQ(target.movable(), std::vector<DocUnit*>{kept});
        ASSERT_EQ(kept->steps(), 4);
    }
    ASSERT_NE(target.fixedUnit(kInOutType), nullptr);
}

TEST_F(RackDocumentFuzz, DamagedBinaryBlocks)
{
    std::mt19937 random(20261217);
    for (int32_t version : {2, 6, 7}) {
        const std::vector<uint8_t> good = sourceBlock(version);
        std::uniform_int_distribution<size_t> at(0, good.size() - 1);
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = good;
            switch (round % 3) {
            case 0: // a few flipped bits
                for (int i = 0; i < 1 + round % 4; ++i)
                    bytes[at(random)] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1: // cut short
                bytes.resize(at(random));
                break;
            default: { // a 32-bit word overwritten with an extreme value
                const size_t word = at(random) & ~size_t{3};
                const uint32_t value = (random() % 2) != 0 ? 0x7FFFFFFFu : 0x80000000u + (random() % 64);
                for (size_t i = 0; i < 4 && word + i < bytes.size(); ++i)
                    bytes[word + i] = static_cast<uint8_t>(value >> (8 * i));
                break;
            }
            }
            readDamaged(bytes);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace
