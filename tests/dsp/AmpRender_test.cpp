// Both amplifier models inside the stereo wrapper, as the rack runs them: flush-to-zero on
// the audio thread, four-times oversampling, ramps, supply and a speaker load. A guitar-like
// render is written as a WAV file and checked with Python's soundfile; parameter jumps must
// not click (energy above 10 kHz right after a jump stays within 6 dB of steady state).

#include "dsp/amps/VltrChimeCombo.h"
#include "dsp/amps/VltrVorarOze.h"
#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "platform/FloatMode.h"
#include "support/AmpHarness.h"
#include "support/AmpTestSignals.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using OVN::DSP::SpeakerLoadRecord;
using OVN::DSP::VltrChimeCombo;
using OVN::DSP::VltrVorarOze;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 128;

// A closed-back 12-inch cabinet's load: a shelf from a zero at 150 Hz and a pole at 4 kHz.
SpeakerLoadRecord cabinetLoad()
{
    SpeakerLoadRecord r{};
    r.values[18] = -150.0f;
    r.values[20] = -4000.0f;
    r.values[22] = 1.0f;
    r.values[23] = 0.8f;
    return r;
}

template <class X>
struct Rig {
    using Stereo = OVN::DSP::EffectBaseStereo<X>;

    explicit Rig(bool stereo)
    {
        wrapper = std::make_unique<Stereo>();
        wrapper->initialize();
        wrapper->prepare(kRate, kBlock, 2);
        if (stereo)
            adaptor.set(wrapper.get(), true, true);
        const SpeakerLoadRecord load = cabinetLoad();
        wrapper->left().setSpeakerLoad(4, &load);
        wrapper->right().setSpeakerLoad(4, &load);
        wrapper->switchOnNow(false);
        for (auto& c : work)
            c.resize(kBlock);
    }

    // Renders left/right input; calls event(frame) before each block.
    void render(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
                std::vector<float>& outR, const std::function<void(size_t)>& event = {})
    {
        OVN::GP::setProcessingFloatMode();
        outL.resize(inL.size());
        outR.resize(inR.size());
        for (size_t off = 0; off < inL.size(); off += kBlock) {
            if (event)
                event(off);
            const auto n = static_cast<int32_t>(std::min<size_t>(kBlock, inL.size() - off));
            std::copy_n(inL.begin() + static_cast<long>(off), n, work[0].begin());
            std::copy_n(inR.begin() + static_cast<long>(off), n, work[1].begin());
            float* channels[4] = {work[0].data(), work[1].data(), work[2].data(), work[3].data()};
            Stereo::processFunction(wrapper.get(), n, channels);
            Stereo::controlFunction(wrapper.get());
            std::copy_n(work[0].begin(), n, outL.begin() + static_cast<long>(off));
            std::copy_n(work[1].begin(), n, outR.begin() + static_cast<long>(off));
        }
    }

    std::unique_ptr<Stereo> wrapper;
    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
    std::vector<float> work[4];
};

bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

template <class X>
void renderGuitarToWav(const std::string& name, const std::function<void(X&, size_t, float)>& automate)
{
    Rig<X> rig(true);
#if defined(__x86_64__) || defined(__i386__)
    OVN::GP::setProcessingFloatMode();
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u) << "flush-to-zero and denormals-are-zero";
#endif
    const auto guitarL = vt_test::pluckedGuitar(kRate, 4.0f, 0.6f);
    auto guitarR = vt_test::pluckedGuitar(kRate, 4.0f, 0.6f, 0.37f);
    std::vector<float> outL, outR;
    rig.render(guitarL, guitarR, outL, outR, [&](size_t frame) {
        automate(rig.wrapper->left(), frame, kRate);
        automate(rig.wrapper->right(), frame, kRate);
    });
    EXPECT_TRUE(allFinite(outL) && allFinite(outR));
    EXPECT_GT(vt_test::rms(outL), 1e-3);
    EXPECT_GT(vt_test::rms(outR), 1e-3);

    std::vector<float> interleaved;
    for (size_t i = 0; i < outL.size(); ++i) {
        interleaved.push_back(outL[i]);
        interleaved.push_back(outR[i]);
    }
    const std::string path = testing::TempDir() + name + ".wav";
    ASSERT_TRUE(vt_test::writeWav(path, interleaved, 2, static_cast<int>(kRate)));
    const std::string check = std::string(VT_PYTHON) +
                              " -c \"import sys, numpy as np, soundfile as sf\n"
                              "x, fs = sf.read(sys.argv[1])\n"
                              "ok = fs == 48000 and x.shape == (192000, 2) and np.all(np.isfinite(x))\n"
                              "ok = ok and 1e-3 < np.sqrt(np.mean(x**2)) and np.max(np.abs(x)) < 1.0\n"
                              "ok = ok and abs(np.mean(x)) < 1e-2\n"
                              "sys.exit(0 if ok else 1)\" " +
                              path;
    EXPECT_EQ(std::system(check.c_str()), 0) << path;
}

// Jumps one parameter in the middle of a sustained note; compares the 10 ms after the jump
// with the steady state before and after it.
template <class X>
void expectNoClick(const char* what, const std::function<void(X&)>& before, const std::function<void(X&)>& after)
{
    SCOPED_TRACE(what);
    Rig<X> rig(false);
    before(rig.wrapper->left());
    const auto tone = vt_test::sustainedString(kRate, 1.6f, 0.5f);
    const size_t jump = static_cast<size_t>(0.8f * kRate) / kBlock * kBlock;
    std::vector<float> outL, outR;
    rig.render(tone, tone, outL, outR, [&](size_t frame) {
        if (frame == jump)
            after(rig.wrapper->left());
    });
    ASSERT_TRUE(allFinite(outL));
    const auto window = static_cast<int64_t>(0.01f * kRate);
    const auto energy = vt_test::highBandEnergy(outL, kRate, window);
    const auto at = static_cast<size_t>(jump / window);
    auto mean = [&](size_t from, size_t to) {
        double s = 0.0;
        for (size_t i = from; i < to; ++i)
            s += energy[i];
        return s / static_cast<double>(to - from);
    };
    const double steadyBefore = mean(at - 20, at - 1);
    const double steadyAfter = mean(at + 40, at + 70);
    const double reference = std::max(steadyBefore, steadyAfter);
    ASSERT_GT(reference, 0.0);
    for (size_t w = at; w <= at + 3; ++w)
        EXPECT_LE(energy[w], 4.0 * reference) << "window " << w - at << " after the jump: "
                                              << 10 * std::log10(energy[w] / reference) << " dB";
}

} // namespace

TEST(AmpRender, ChimeComboRendersAGuitarWithAutomation)
{
    renderGuitarToWav<VltrChimeCombo>("chime-combo", [](VltrChimeCombo& a, size_t frame, float rate) {
        const auto second = static_cast<size_t>(rate);
        if (frame == second) {
            a.setParamBrilliantVolume(0.9f);
            a.setParamTreble(0.8f);
        } else if (frame == 2 * second) {
            a.setParamToneCut(0.9f);
            a.setParamTremoloDepth(1.0f);
            a.setParamVariac(0.8f);
        } else if (frame == 3 * second) {
            a.setParamNormalVolume(0.0f);
            a.setParamSag(1.0f);
            a.setParamHz(true);
        }
    });
}

TEST(AmpRender, VorarOzeRendersAGuitarWithAutomation)
{
    renderGuitarToWav<VltrVorarOze>("tweed-lux", [](VltrVorarOze& a, size_t frame, float rate) {
        const auto second = static_cast<size_t>(rate);
        if (frame == second) {
            a.setParamVolNormal(1.0f);
            a.setParamTone(0.9f);
        } else if (frame == 2 * second) {
            a.setParamVolBright(0.9f);
            a.setParamVariac(0.3f);
            a.setParamBias(0.9f);
        } else if (frame == 3 * second) {
            a.setParamResponse(1.0f);
            a.setParamSag(0.0f);
            a.setParamHz(true);
        }
    });
}

TEST(AmpRender, ChimeComboParameterJumpsDoNotClick)
{
    using A = VltrChimeCombo;
    const struct {
        const char* what;
        void (A::*setter)(float);
        float from, to;
    } cases[] = {
        {"normal volume up", &A::setParamNormalVolume, 0.2f, 0.9f},
        {"brilliant volume down", &A::setParamBrilliantVolume, 0.9f, 0.1f},
        {"treble up", &A::setParamTreble, 0.0f, 1.0f},
        {"bass down", &A::setParamBass, 1.0f, 0.0f},
        {"tone cut up", &A::setParamToneCut, 0.0f, 1.0f},
        {"bias up", &A::setParamBias, 0.2f, 0.9f},
    };
    // The tremolo off, so that the steady state is steady.
    for (const auto& c : cases)
        expectNoClick<A>(
            c.what,
            [&](A& a) {
                a.setParamTremoloDepth(0.0f);
                (a.*c.setter)(c.from);
            },
            [&](A& a) { (a.*c.setter)(c.to); });
}

TEST(AmpRender, VorarOzeParameterJumpsDoNotClick)
{
    using A = VltrVorarOze;
    const struct {
        const char* what;
        void (A::*setter)(float);
        float from, to;
    } cases[] = {
        {"normal volume up", &A::setParamVolNormal, 0.2f, 0.9f},
        {"bright volume up", &A::setParamVolBright, 0.1f, 0.9f},
        {"tone down", &A::setParamTone, 1.0f, 0.0f},
        {"tone up", &A::setParamTone, 0.0f, 1.0f},
        {"variac down", &A::setParamVariac, 0.5f, 0.2f},
        {"bias up", &A::setParamBias, 0.2f, 1.0f},
    };
    for (const auto& c : cases)
        expectNoClick<A>(c.what, [&](A& a) { (a.*c.setter)(c.from); }, [&](A& a) { (a.*c.setter)(c.to); });
}

TEST(AmpRender, StereoChangeDoesNotClick)
{
    // A change of the wrapper's "Stereo" parameter in the middle of a note.
    Rig<VltrVorarOze> rig(false);
    const auto tone = vt_test::sustainedString(kRate, 1.6f, 0.5f);
    const size_t jump = static_cast<size_t>(0.8f * kRate) / kBlock * kBlock;
    std::vector<float> outL, outR;
    rig.render(tone, tone, outL, outR, [&](size_t frame) {
        if (frame == jump)
            rig.adaptor.set(rig.wrapper.get(), true, true);
    });
    EXPECT_TRUE(rig.wrapper->isStereo());
    const auto energy = vt_test::highBandEnergy(outL, kRate, static_cast<int64_t>(0.01f * kRate));
    const size_t at = jump / 480;
    double steady = 0.0;
    for (size_t i = at - 20; i < at - 1; ++i)
        steady += energy[i] / 19.0;
    for (size_t w = at; w <= at + 6; ++w)
        EXPECT_LE(energy[w], 4.0 * steady) << w - at;
}
