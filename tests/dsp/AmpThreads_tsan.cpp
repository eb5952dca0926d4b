// Setters and speaker-load changes from another thread while the audio thread runs the
// amplifier models: the audio side only ever sees whole published value sets.

#include "dsp/amps/VltrChimeCombo.h"
#include "dsp/amps/VltrVorarOze.h"
#include "engine/dsp/EffectBaseStereo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

template <class X, class Edit>
void runWithConcurrentEdits(Edit edit)
{
    using Stereo = OVN::DSP::EffectBaseStereo<X>;
    auto wrapper = std::make_unique<Stereo>();
    wrapper->initialize();
    wrapper->prepare(48000.0f, 64, 2);
    wrapper->switchOnNow(false);

    std::atomic<bool> stop{false};
    std::thread editor([&] {
        OVN::DSP::SpeakerLoadRecord load{};
        load.values[20] = -2500.0f;
        load.values[22] = 1.0f;
        load.values[23] = 1.0f;
        for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            edit(wrapper->left(), i);
            edit(wrapper->right(), i);
            wrapper->left().setSpeakerLoad(i % 2 ? 3 : 27, i % 2 ? &load : nullptr);
        }
    });

    std::vector<float> ch[4];
    for (auto& c : ch)
        c.assign(64, 0.0f);
    bool finite = true;
    for (int block = 0; block < 1500; ++block) {
        for (int j = 0; j < 64; ++j)
            ch[0][static_cast<size_t>(j)] = ch[1][static_cast<size_t>(j)] = 0.3f * std::sin(0.07f * (block * 64 + j));
        float* channels[4] = {ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data()};
        Stereo::processFunction(wrapper.get(), 64, channels);
        Stereo::controlFunction(wrapper.get());
        finite = finite && std::isfinite(ch[0][63]);
    }
    stop = true;
    editor.join();
    EXPECT_TRUE(finite);
}

} // namespace

TEST(AmpThreads, ChimeComboSettersFromAnotherThread)
{
    runWithConcurrentEdits<OVN::DSP::VltrChimeCombo>([](OVN::DSP::VltrChimeCombo& a, int i) {
        a.setParamTreble(static_cast<float>(i % 11) / 10.0f);
        a.setParamTremoloDepth(i % 3 ? 0.5f : 0.0f);
        a.setParamVariac(0.4f + static_cast<float>(i % 5) / 20.0f);
    });
}

TEST(AmpThreads, VorarOzeSettersFromAnotherThread)
{
    runWithConcurrentEdits<OVN::DSP::VltrVorarOze>([](OVN::DSP::VltrVorarOze& a, int i) {
        a.setParamTone(static_cast<float>(i % 11) / 10.0f);
        a.setParamVolBright(static_cast<float>(i % 7) / 6.0f);
        a.setParamHz(i % 2 == 0);
    });
}
