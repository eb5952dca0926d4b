// No allocation on the amplifier models' audio paths (block, control, setters, speaker load,
// stereo change), counted by the test program's allocation functions.

#include "dsp/amps/VltrChimeCombo.h"
#include "dsp/amps/VltrVorarOze.h"
#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "tests/support/AllocationCounter.h"
#include "support/AmpTestSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

template <class X, class Automate>
long allocationsWhileRunning(Automate automate)
{
    using Stereo = OVN::DSP::EffectBaseStereo<X>;
    auto wrapper = std::make_unique<Stereo>();
    wrapper->initialize();
    wrapper->prepare(48000.0f, 128, 2);
    wrapper->switchOnNow(true);
    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
    const auto input = vt_test::pluckedGuitar(48000.0f, 0.5f, 0.5f);
    std::vector<float> ch[4];
    for (auto& c : ch)
        c.resize(128);
    OVN::DSP::SpeakerLoadRecord load{};
    load.values[20] = -3000.0f;
    load.values[22] = 1.0f;
    load.values[23] = 1.0f;

    vt_test::AllocationScope scope;
    for (size_t off = 0, block = 0; off + 128 <= input.size(); off += 128, ++block) {
        std::copy_n(input.begin() + static_cast<long>(off), 128, ch[0].begin());
        std::copy_n(input.begin() + static_cast<long>(off), 128, ch[1].begin());
        if (block == 20)
            adaptor.set(wrapper.get(), true, true);
        if (block == 40) {
            wrapper->left().setSpeakerLoad(5, &load);
            wrapper->right().setSpeakerLoad(27, nullptr);
        }
        automate(wrapper->left(), block);
        float* channels[4] = {ch[0].data(), ch[1].data(), ch[2].data(), ch[3].data()};
        Stereo::processFunction(wrapper.get(), 128, channels);
        Stereo::controlFunction(wrapper.get());
    }
    return scope.allocations();
}

} // namespace

TEST(AmpAllocation, CountingScopeSeesAllocations)
{
    vt_test::AllocationScope scope;
    auto* p = new int(3);
    // The pointer escapes, so the compiler cannot leave the allocation out.
    asm volatile("" : : "r"(p) : "memory");
    delete p;
    EXPECT_EQ(scope.allocations(), 1);
}

TEST(AmpAllocation, ModelsAllocateNothingWhileRunning)
{
    EXPECT_EQ(allocationsWhileRunning<OVN::DSP::VltrChimeCombo>([](OVN::DSP::VltrChimeCombo& a, size_t block) {
                  a.setParamTreble(static_cast<float>(block % 10) / 10.0f);
                  a.setParamTremoloDepth(block % 3 == 0 ? 0.0f : 0.7f);
                  a.setParamVariac(0.4f);
              }),
              0);
    EXPECT_EQ(allocationsWhileRunning<OVN::DSP::VltrVorarOze>([](OVN::DSP::VltrVorarOze& a, size_t block) {
                  a.setParamVolNormal(static_cast<float>(block % 10) / 10.0f);
                  a.setParamTone(0.3f);
                  a.setParamVariac(0.7f);
              }),
              0);
}
