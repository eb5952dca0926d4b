// The audio thread plays a pipeline while the control thread changes it in blocked sections:
// every hand-over (try-lock, fade fields, position queue) must be free of data races.

#include "engine/ab/AudioBlock.h"
#include "media/pipeline/AudioBlockProcessor.h"
#include "media/pipeline/AudioDecoderStreamAdapter.h"
#include "media/pipeline/MonoStereoConverter.h"
#include "media/pipeline/SampleRateConverter.h"
#include "media/wave/WaveDecoderStream.h"
#include "platform/MemoryStorage.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace ovn::vellatone::media;
using namespace vt_media_test;

using Pipeline = AudioBlockProcessor<SampleRateConverter<MonoStereoConverter<AudioDecoderStreamAdapter>>>;

TEST(MediaPipelineThreads, AudioThreadPlaysWhileTheControlThreadChangesThePipeline)
{
    Bytes bytes = pcm16File(1, 200000);
    OVN::GP::MemoryStorage storage;
    storage.openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
    auto* decoder = new OVN::MEDIA::WaveDecoderStream();
    decoder->attach(&storage, true, false);

    Pipeline pipeline;
    pipeline.setDecoder(decoder, true);
    pipeline.setRates(48000.0f, -1.0f);
    pipeline.blocker().setFadeStep(1.0f / 512.0f);
    ASSERT_TRUE(pipeline.open(1));
    pipeline.positionQueue(0)->setEnabled(true);

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> blocks{0};
    std::thread audio([&] {
        OVN::AB::AudioBlock block(2, 128);
        while (!stop.load()) {
            block.setFrameCount(128);
            pipeline.process(block, 0);
            blocks.fetch_add(1);
            std::this_thread::yield();
        }
    });

    // Fixed rounds of changes; each blocked section waits for the audio thread's fade-out.
    for (int round = 0; round < 6; ++round) {
        pipeline.setRates(round % 2 == 0 ? 96000.0f : 44100.0f, -1.0f);
        const uint32_t written = pipeline.positionQueue(0)->writeCount();
        (void)pipeline.positionQueue(0)->entry(written);
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0u);
    pipeline.close();
    EXPECT_FALSE(pipeline.isOpen());
}

} // namespace
