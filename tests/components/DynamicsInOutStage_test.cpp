// A tone through the rack's input stage (the audio input unit) and its output stage (the
// input/output unit) with the real limiter and gate, driven through the input/output unit's
// parameters and by calling both stages' processing directly, block by block, as the audio
// rack does.

#include "components/dynamics/DynamicsEffects.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/inout/AudioInComponent.h"
#include "engine/inout/AudioInComponentAU.h"
#include "engine/inout/DynamicsFactory.h"
#include "engine/inout/InOutProcessorComp.h"
#include "engine/inout/InOutProcessorCompAU.h"
#include "engine/inout/OutputLimiter.h"
#include "engine/inout/RemotePanelState.h"
#include "engine/parameters/ParameterBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace COMP = OVN::VLTR::COMP;
namespace DB = OVN::VLTR::DB;
using COMP::SignalRecord;

namespace {

constexpr float kRate = 88200.0f;
constexpr int32_t kBlock = SignalRecord::kBlockFrames;
constexpr float kLeftHz = 441.0f;
constexpr float kRightHz = 882.0f;

class ToneRoot : public DB::Database {
public:
    ToneRoot()
    {
        attachRoot(this, this);
        adopt(&sound);
    }
    DB::SoundDatabase* soundDatabase() override { return &sound; }

    DB::SoundDatabase sound;
};

// A remote panel without a foot controller.
struct IdlePanel : COMP::RemotePanelState {
    bool controllerActive() const override { return false; }
    bool channelUnconfirmed() const override { return false; }
    void setChannelUnconfirmed(bool) override {}
    bool controllerOnLeftInput() const override { return false; }
    void setControllerOnLeftInput(bool) override {}
    bool getDetectLeft() const override { return false; }
    bool getDetectRight() const override { return false; }
};

class InOutStageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { OVN::DSP::DynamicsEffects::install(); }
    static void TearDownTestSuite() { OVN::VLTR::AUDIO::DynamicsFactory::install(nullptr); }

    void SetUp() override
    {
        audioIn = addUnit(std::make_unique<COMP::AudioInComponent>());
        inOut = addUnit(std::make_unique<COMP::InOutProcessorComp>());
        root.sound.rack().setInOutUnit(inOut.get());
        root.sound.rack().setAudioInUnit(audioIn.get());
        stage().setRemotePanel(&panel);
        binding().processor().setChannelSets(mainRecord, mixRecord, sideRecord);
        binding().resetParametersToDefaults();
    }

    template <class Unit>
    std::unique_ptr<Unit> addUnit(std::unique_ptr<Unit> unit)
    {
        root.adopt(unit.get());
        unit->attachToRack(&root.sound.rack());
        unit->createAudioObject();
        unit->audio()->createParameters();
        unit->activate();
        unit->audio()->prepare(kRate, kBlock);
        unit->audio()->switchOn(false);
        root.sound.rack().append(unit.get(), false);
        return unit;
    }

    COMP::InOutProcessorCompAU& binding() { return *static_cast<COMP::InOutProcessorCompAU*>(inOut->audio()); }
    COMP::AudioInAudioData& stage() { return static_cast<COMP::AudioInComponentAU*>(audioIn->audio())->data(); }
    void set(const char* id, float normalized) { binding().findParameter(id)->setNormalizedValue(normalized); }

    // Runs blocks of the two tones (left 441 Hz, right 882 Hz) through both stages; keeps the
    // last block's output.
    void run(int blocks, float leftAmplitude, float rightAmplitude)
    {
        for (int b = 0; b < blocks; ++b) {
            for (int32_t i = 0; i < kBlock; ++i) {
                const float t = static_cast<float>(frame + i) / kRate;
                inLeft[i] = leftAmplitude * std::sin(6.2831853f * kLeftHz * t);
                inRight[i] = rightAmplitude * std::sin(6.2831853f * kRightHz * t);
            }
            float* inputs[2] = {inLeft.data(), inRight.data()};
            float* outputs[2] = {outLeft.data(), outRight.data()};
            COMP::AudioSystemData span;
            span.inputs = inputs;
            span.inputCount = 2;
            span.outputs = outputs;
            span.outputCount = 2;
            span.spanLength = kBlock;
            auto& processor = binding().processor();
            processor.readInput(span, kBlock);
            COMP::AudioInComponentAU::process(&stage(), kBlock, mainRecord);
            processor.writeOutput(span, kBlock);
            COMP::AudioInComponentAU::control(&stage());
            COMP::InOutProcessorCompAU::control(&processor);
            frame += kBlock;
            if (recording)
                recorded.insert(recorded.end(), outLeft.begin(), outLeft.end());
        }
    }
    // The largest difference between an output and gain x an input over the last block.
    static float deviation(const std::array<float, kBlock>& out, const std::array<float, kBlock>& in, float gain)
    {
        float worst = 0.0f;
        for (int32_t i = 0; i < kBlock; ++i)
            worst = std::max(worst, std::fabs(out[i] - gain * in[i]));
        return worst;
    }
    static float peak(const std::array<float, kBlock>& samples)
    {
        float p = 0.0f;
        for (float v : samples)
            p = std::max(p, std::fabs(v));
        return p;
    }

    ToneRoot root;
    IdlePanel panel;
    std::unique_ptr<COMP::AudioInComponent> audioIn;
    std::unique_ptr<COMP::InOutProcessorComp> inOut;
    alignas(16) std::array<std::array<float, kBlock>, 6> buffers{};
    SignalRecord mainRecord{{buffers[0].data(), buffers[1].data()}};
    SignalRecord mixRecord{{buffers[2].data(), buffers[3].data()}};
    SignalRecord sideRecord{{buffers[4].data(), buffers[5].data()}};
    std::array<float, kBlock> inLeft{}, inRight{}, outLeft{}, outRight{};
    int64_t frame = 0;
    bool recording = false;
    std::vector<float> recorded;
};

TEST_F(InOutStageTest, ToneShowsGainChannelsLimiterAndMasterVolume)
{
    constexpr float kTolerance = 2e-4f;
    // Defaults: the left input on both outputs at 0 dB, gate open, limiter off.
    run(40, 0.05f, 0.02f);
    EXPECT_LT(deviation(outLeft, inLeft, 1.0f), 0.05f * kTolerance);
    EXPECT_LT(deviation(outRight, inLeft, 1.0f), 0.05f * kTolerance);

    // Input gain +20 dB.
    set("A", 1.0f);
    run(40, 0.05f, 0.02f);
    EXPECT_LT(deviation(outLeft, inLeft, 10.0f), 0.5f * kTolerance);

    // Master volume +6 dB on top.
    set("MV", 1.0f);
    run(40, 0.05f, 0.02f);
    const float sixDecibels = std::pow(10.0f, 6.0f / 20.0f);
    EXPECT_LT(deviation(outLeft, inLeft, 10.0f * sixDecibels), 1.0f * 2e-3f);

    // Limiter on: a tone of four times full scale leaves at the ceiling.
    set("L", 1.0f);
    run(40, 0.2f, 0.02f);
    const float ceiling = std::pow(10.0f, (80.0f * 0.49999f - 40.0f) / 20.0f);
    EXPECT_LE(peak(outLeft), ceiling * (1.0f + 1e-5f));
    EXPECT_GT(peak(outLeft), 0.9f);
    EXPECT_LT(binding().processor().limiter()->limitGain(), 0.3f);
    set("L", 0.0f);
    set("A", 0.5f);
    set("MV", COMP::InOutProcessorCompAU::kDefaultMasterVolume);

    // Both channels: stereo.
    binding().modifyInputChannels(COMP::InOutProcessorCompAU::kBothInputs);
    run(40, 0.05f, 0.02f);
    EXPECT_LT(deviation(outLeft, inLeft, 1.0f), 0.05f * kTolerance);
    EXPECT_LT(deviation(outRight, inRight, 1.0f), 0.05f * kTolerance);

    // Right only: the right input on both outputs.
    binding().modifyInputChannels(COMP::InOutProcessorCompAU::kRightInput);
    run(40, 0.05f, 0.02f);
    EXPECT_LT(deviation(outLeft, inRight, 1.0f), 0.02f * kTolerance);
    EXPECT_LT(deviation(outRight, inRight, 1.0f), 0.02f * kTolerance);

    // Gate at -20 dB: a -40 dB tone is reduced by more than 40 dB; with the gate switched
    // off it passes again.
    binding().modifyInputChannels(COMP::InOutProcessorCompAU::kBothInputs);
    set("T", 1.0f);
    run(700, 0.01f, 0.01f);
    EXPECT_LT(peak(outLeft), 0.01f * 0.01f);
    float lamp = 1.0f;
    binding().findParameter("Lmp")->getValue(lamp);
    EXPECT_LT(lamp, 0.01f);
    set("G", 0.0f);
    run(20, 0.01f, 0.01f);
    EXPECT_LT(deviation(outLeft, inLeft, 1.0f), 0.01f * kTolerance);
    binding().findParameter("Lmp")->getValue(lamp);
    EXPECT_EQ(lamp, 0.0f);

    // Choosing the active selection again: silence.
    binding().modifyInputChannels(COMP::InOutProcessorCompAU::kBothInputs);
    run(20, 0.05f, 0.05f);
    EXPECT_EQ(peak(outLeft), 0.0f);
    EXPECT_EQ(peak(outRight), 0.0f);
    // The input meters follow the stage's output: nothing once it is silent.
    stage().peakLeft(true);
    stage().peakRight(true);
    run(1, 0.05f, 0.05f);
    EXPECT_EQ(stage().peakLeft(true), 0.0f);
    EXPECT_EQ(stage().peakRight(true), 0.0f);
}

// The master volume at 1 raises the tone by 6 dB, measured by sox.
TEST_F(InOutStageTest, MasterVolumeLevelMeasuredBySox)
{
    if (std::system("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    auto rmsOf = [](const std::vector<float>& samples, const std::string& name) {
        const std::string path = testing::TempDir() + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
        const std::string command = "sox -t f32 -r 88200 -c 1 '" + path + "' -n stat 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char line[256];
        float rms = -1.0f;
        while (pipe && std::fgets(line, sizeof line, pipe))
            std::sscanf(line, "RMS amplitude: %f", &rms); // blanks in the format match any run of blanks
        if (pipe)
            pclose(pipe);
        std::remove(path.c_str());
        return rms;
    };
    run(40, 0.1f, 0.1f);
    recording = true;
    run(689, 0.1f, 0.1f);
    const float unity = rmsOf(recorded, "unity.f32");
    recording = false;
    recorded.clear();
    set("MV", 1.0f);
    run(40, 0.1f, 0.1f);
    recording = true;
    run(689, 0.1f, 0.1f);
    const float raised = rmsOf(recorded, "raised.f32");
    ASSERT_GT(unity, 0.0f);
    EXPECT_NEAR(unity, 0.1f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(20.0f * std::log10(raised / unity), 6.0f, 0.02f);
}

} // namespace
