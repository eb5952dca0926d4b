// Random and damaged speaker-load records reach the amplifier models: whatever a record holds,
// the output stays finite (a record whose filter would not be finite or stable falls back to
// the flat load). Fixed number of rounds.

#include "dsp/amps/VltrChimeCombo.h"
#include "dsp/amps/VltrVorarOze.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

OVN::DSP::SpeakerLoadRecord randomRecord(std::mt19937& random)
{
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(),
                              1e30f,
                              -1e30f};
    std::uniform_real_distribution<float> wide(-30000.0f, 30000.0f);
    std::uniform_int_distribution<int> pick(0, 19);
    OVN::DSP::SpeakerLoadRecord r{};
    for (float& v : r.values) {
        const int p = pick(random);
        v = p < 9 ? specials[p] : wide(random);
    }
    return r;
}

template <class Model>
void fuzzModel(uint32_t seed)
{
    std::mt19937 random(seed);
    auto amp = std::make_unique<Model>();
    amp->initialize();
    amp->prepare(44100.0f, 32, 2);
    amp->switchOnNow(false);
    std::vector<float> l(32), r(32);
    std::uniform_int_distribution<int> kind(0, 28);
    for (int round = 0; round < 300; ++round) {
        const OVN::DSP::SpeakerLoadRecord record = randomRecord(random);
        amp->setSpeakerLoad(kind(random), round % 7 == 0 ? nullptr : &record);
        for (int block = 0; block < 4; ++block) {
            for (int i = 0; i < 32; ++i)
                l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = 0.5f * std::sin(0.1f * (round * 128 + block * 32 + i));
            float* pair[2] = {l.data(), r.data()};
            amp->processBlock(pair, pair, 32);
            amp->updateControl();
            for (float y : l)
                ASSERT_TRUE(std::isfinite(y)) << "round " << round;
        }
    }
}

} // namespace

TEST(SpeakerLoadFuzz, ChimeComboStaysFinite) { fuzzModel<OVN::DSP::VltrChimeCombo>(11); }
TEST(SpeakerLoadFuzz, VorarOzeStaysFinite) { fuzzModel<OVN::DSP::VltrVorarOze>(12); }
