// The audio thread renders while the host's main thread applies the rates it handed over and
// another thread posts automation: no data race, and every render either processes at the
// rate in force or stays silent.

#include "support/AaxFakes.h"

#include "aax/InterfaceAAX.h"
#include "sys/aax/AAX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using OVN::AB::InterfaceAAX;

TEST(RateHandOver, AudioThreadNeverPreparesAndMainThreadApplies) {
    constexpr uint32_t kFrames = 32;
    constexpr int kBlocks = 4000;
    InterfaceAAX engine({AAX_FourCharCode("test"), AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 0, 0, {}, {}});
    engine.attachInstrument(std::make_unique<aax_test::SignalInstrument>(&engine));
    ASSERT_TRUE(engine.start());
    engine.setHostSampleRate(96000);

    std::vector<float> in0(kFrames, 0.1f), in1(kFrames, 0.2f), out0(kFrames), out1(kFrames);
    float* inputs[2] = {in0.data(), in1.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    InterfaceAAX* enginePointer = &engine;
    int32_t bypass = 0;
    int32_t frames = int32_t(kFrames);
    std::atomic<bool> done{false};

    std::thread audio([&] {
        float rate = 96000.0f;
        InterfaceAAX::RenderContext context{&bypass, &enginePointer, inputs, outputs, &frames, &rate,
                                            nullptr, nullptr,        nullptr};
        void* instances[1] = {&context};
        for (int block = 0; block < kBlocks; ++block) {
            rate = (block / 500) % 2 == 0 ? 96000.0f : 88200.0f;
            InterfaceAAX::renderAudio(instances, instances + 1);
            EXPECT_TRUE(out0[0] == 0.0f || out0[0] == 0.5f);
        }
        done.store(true);
    });
    std::thread automation([&] {
        for (uint32_t i = 0; !done.load(); ++i)
            engine.queueParameterChange(i % 512, 0.5f);
    });
    while (!done.load())
        engine.applyPendingSampleRate();
    audio.join();
    automation.join();
    // The last rate the audio thread saw is in force once the main thread had its turn.
    engine.applyPendingSampleRate();
    EXPECT_EQ(engine.hostSampleRate(), 88200u);
    engine.discardQueuedEvents();
    engine.stop();
}

} // namespace
