#include "engine/ab/AudioBlock.h"
#include "media/pipeline/AudioBlockFeed.h"
#include "media/pipeline/AudioBlockProcessor.h"
#include "media/pipeline/AudioDecoderStreamAdapter.h"
#include "media/pipeline/AudioEncoderStreamAdapter.h"
#include "media/pipeline/MonoStereoConverter.h"
#include "media/pipeline/PositionQueue.h"
#include "media/pipeline/SampleRateConverter.h"
#include "media/wave/WaveDecoderStream.h"
#include "media/wave/WaveEncoderStream.h"
#include "media/wave/WaveSampleConverter.h"
#include "platform/MemoryStorage.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace ovn::vellatone::media;
using namespace vt_media_test;
using OVN::AB::AudioBlock;
using OVN::MEDIA::WaveDecoderStream;
using OVN::MEDIA::DETAIL::kInverse16;

// The metronome's click pipeline: decoder, stereo, rate conversion, processor on top.
using ClickPipeline = AudioBlockProcessor<SampleRateConverter<MonoStereoConverter<AudioDecoderStreamAdapter>>>;
using PlainPipeline = AudioBlockProcessor<MonoStereoConverter<AudioDecoderStreamAdapter>>;

Bytes pcm16FileAt(uint16_t channels, uint32_t frames, uint32_t rate)
{
    Bytes data;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            putU16(data, uint16_t(pcm16Sample(f, c)));
    Bytes chunks;
    putChunk(chunks, "fmt ", formatBody(1, channels, rate, 16));
    putChunk(chunks, "data", data);
    return riffWave(chunks);
}

// A WAV file in memory with an attached decoder that the pipeline owns.
struct MemoryFile {
    explicit MemoryFile(Bytes b) : bytes(std::move(b))
    {
        storage.openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
        decoder = new WaveDecoderStream();
        decoder->attach(&storage, true, false);
    }
    Bytes bytes;
    OVN::GP::MemoryStorage storage;
    WaveDecoderStream* decoder;
};

TEST(MediaPipeline, MonoFileGivesTwoIdenticalChannels)
{
    MemoryFile file(pcm16FileAt(1, 300, 44100));
    PlainPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    ASSERT_TRUE(pipeline.open());
    EXPECT_EQ(pipeline.format().channels, 2u);
    AudioBlock block(2, 128);
    ASSERT_EQ(pipeline.read(block, 0, false), 128u);
    for (uint32_t f = 0; f < 128; ++f) {
        EXPECT_EQ(block.channel(0)[f], float(pcm16Sample(f, 0)) * kInverse16);
        EXPECT_EQ(block.channel(1)[f], block.channel(0)[f]);
    }
    EXPECT_FALSE(block.channelState(1).peakValid);
    // The markers: the first frame and the frame behind the last one, and the source length.
    EXPECT_EQ(block.ranges().entries[0].first, 0);
    EXPECT_EQ(block.ranges().entries[0].second, 0);
    EXPECT_EQ(block.ranges().entries[1].first, 128);
    EXPECT_EQ(block.ranges().entries[1].second, 128);
    EXPECT_EQ(block.ranges().value, 300.0);
    pipeline.close();
    EXPECT_FALSE(pipeline.isOpen());
}

TEST(MediaPipeline, FailedOpenLeavesThePipelineClosed)
{
    MemoryFile file(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K'});
    PlainPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    EXPECT_FALSE(pipeline.open());
    EXPECT_FALSE(pipeline.isOpen());
}

TEST(MediaPipeline, FullMarkerListReplacesTheNearestEntry)
{
    OVN::AB::RangeList ranges;
    ranges.clear();
    for (int32_t i = 0; i < 16; ++i)
        OVN::AB::addPositionMarker(ranges, i * 10, i);
    OVN::AB::addPositionMarker(ranges, 52, 99); // nearest: frame 50, entry 5
    EXPECT_EQ(ranges.entries[5].first, 52);
    EXPECT_EQ(ranges.entries[5].second, 99);
    EXPECT_EQ(ranges.entries[4].first, 40);
    EXPECT_EQ(ranges.entries[6].first, 60);
}

TEST(MediaPipeline, PositionQueueWrapsAndKeepsTheNewest)
{
    PositionQueue<float> queue;
    queue.reset();
    for (int i = 0; i < 40; ++i) {
        queue.addElapsed(i);
        queue.push(i / 100.0);
    }
    EXPECT_EQ(queue.writeCount(), 40u);
    for (uint32_t i = 8; i < 40; ++i) {
        const auto entry = queue.entry(i);
        EXPECT_EQ(entry.first, float(i));
        EXPECT_EQ(entry.second, float(i / 100.0));
    }
}

// The audio-thread entry: a playing stream's samples and positions; silence while not playing.
TEST(MediaPipeline, ProcessPlaysEnabledStreamsAndQueuesPositions)
{
    MemoryFile file(pcm16FileAt(2, 1000, 44100));
    PlainPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    ASSERT_TRUE(pipeline.open(1));
    AudioBlock block(2, 100);
    pipeline.process(block, 0);
    EXPECT_TRUE(block.isChannelSilent(0)); // not enabled yet
    EXPECT_EQ(block.channel(0)[5], 0.0f);

    pipeline.positionQueue(0)->setEnabled(true);
    pipeline.process(block, 0);
    EXPECT_FALSE(block.isChannelSilent(0));
    EXPECT_EQ(block.channel(1)[5], float(pcm16Sample(5, 1)) * kInverse16);
    PositionQueue<float>* queue = pipeline.positionQueue(0);
    ASSERT_EQ(queue->writeCount(), 2u);
    EXPECT_EQ(queue->entry(0).first, 100.0f); // the silent block's frames, then marker 0
    EXPECT_EQ(queue->entry(0).second, 0.0f);
    EXPECT_EQ(queue->entry(1).first, 100.0f);
    EXPECT_EQ(queue->entry(1).second, 0.1f);
    pipeline.close();
}

TEST(MediaPipeline, BusyPipelineGivesMarkedSilence)
{
    MemoryFile file(pcm16FileAt(2, 1000, 44100));
    PlainPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    ASSERT_TRUE(pipeline.open(1));
    pipeline.positionQueue(0)->setEnabled(true);

    std::promise<void> locked;
    std::promise<void> release;
    std::thread control([&] {
        std::lock_guard lock(pipeline.blocker().mutex());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    AudioBlock block(2, 64);
    std::fill(block.channel(0), block.channel(0) + 64, 0.5f);
    std::fill(block.channel(1), block.channel(1) + 64, 0.5f);
    pipeline.process(block, 0);
    release.set_value();
    control.join();
    for (uint32_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(block.isChannelSilent(c));
        EXPECT_TRUE(block.channelState(c).peakValid);
        EXPECT_EQ(block.channelState(c).cachedPeak, 0.0f);
        EXPECT_EQ(block.channel(c)[63], 0.0f);
    }
    pipeline.process(block, 0);
    EXPECT_FALSE(block.isChannelSilent(0));
    pipeline.close();
}

TEST(MediaPipeline, ClosingWithoutFadeWaitsTheFullTime)
{
    MemoryFile file(pcm16FileAt(1, 10, 44100));
    PlainPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    ASSERT_TRUE(pipeline.open());
    const auto start = std::chrono::steady_clock::now();
    pipeline.close(); // step 0: the fade-out never ends, the section waits 25 x 10 ms
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_FALSE(pipeline.isOpen());
}

// A blocked section on the control thread fades the audio out, makes its change while the
// audio is silent and fades it in again.
TEST(MediaPipeline, BlockedSectionFadesOutAndIn)
{
    MemoryFile file(Bytes{});
    {
        Bytes data;
        for (uint32_t f = 0; f < 100000; ++f)
            putU16(data, 16384);
        Bytes chunks;
        putChunk(chunks, "fmt ", formatBody(1, 1, 44100, 16));
        putChunk(chunks, "data", data);
        file.bytes = riffWave(chunks);
        file.storage.openBuffer(OVN::GP::kModeRead, file.bytes.data(), file.bytes.size());
    }
    PlainPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    ASSERT_TRUE(pipeline.open(1));
    pipeline.positionQueue(0)->setEnabled(true);
    pipeline.blocker().setFadeStep(1.0f / 256.0f); // two blocks of 128 frames each way

    std::atomic<bool> changed{false};
    std::thread control([&] { pipeline.blocker().runBlocked(true, [&] { changed = true; }); });
    while (!pipeline.blocker().fadeActive()) // set after the direction
        std::this_thread::yield();
    const float level = 16384.0f * kInverse16;
    AudioBlock block(1, 128);
    std::vector<float> firstFrames;
    // Fade-out blocks, then silence until the change is through, then the fade-in.
    for (int round = 0; round < 200000 && !(changed && !pipeline.blocker().fadeActive()); ++round) {
        pipeline.process(block, 0);
        firstFrames.push_back(block.channel(0)[0]);
        // Pace the audio side while the control thread waits its 10 ms steps, so the file
        // outlasts the section.
        if (round >= 2 && !changed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    control.join();
    // Each fade ends in the block whose gain would pass 0 or 1: out 1, 0.5, 0 (the fade-out is
    // complete), silence while the change is made, in 0, 0.5, 1 (the fade is over).
    ASSERT_GE(firstFrames.size(), 6u);
    const size_t n = firstFrames.size();
    EXPECT_NEAR(firstFrames[0], level, 1e-6);
    EXPECT_NEAR(firstFrames[1], level * 0.5f, 1e-6);
    EXPECT_EQ(firstFrames[2], 0.0f);
    EXPECT_EQ(firstFrames[n - 3], 0.0f);
    EXPECT_NEAR(firstFrames[n - 2], level * 0.5f, 1e-6);
    EXPECT_NEAR(firstFrames[n - 1], level, 1e-6);
    EXPECT_NEAR(block.channel(0)[127], level, 1e-6);
    pipeline.close();
}

TEST(SampleRateConversionStage, ScalesTheFormatToTheOutputRate)
{
    MemoryFile file(pcm16FileAt(2, 4800, 48000));
    ClickPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    pipeline.setRates(44100.0f, 48000.0f); // before opening: only the output rate matters
    ASSERT_TRUE(pipeline.open());
    EXPECT_EQ(pipeline.format().sampleRate, 44100u);
    EXPECT_EQ(pipeline.format().frameCount, uint32_t(4800.0 * 44100 / 48000));
    EXPECT_GT(pipeline.latency(), 0.0);

    // Reading to the end gives about the scaled length.
    AudioBlock block(2, 256);
    uint32_t total = 0;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t n = pipeline.read(block, 0, false);
        if (n == 0)
            break;
        total += n;
    }
    EXPECT_NEAR(double(total), 4410.0, 2.0);

    // A negative input rate re-reads the stream's rate.
    pipeline.setRates(96000.0f, 8000.0f);
    EXPECT_EQ(pipeline.format().frameCount, 4800u * 12);
    pipeline.setRates(96000.0f, -1.0f);
    EXPECT_EQ(pipeline.inputRate(), 48000.0f);
    EXPECT_EQ(pipeline.format().frameCount, 9600u);
    pipeline.close();
}

TEST(SampleRateConversionStage, EqualRatesPassSamplesUnchanged)
{
    MemoryFile file(pcm16FileAt(1, 500, 44100));
    ClickPipeline pipeline;
    pipeline.setDecoder(file.decoder, true);
    ASSERT_TRUE(pipeline.open());
    EXPECT_EQ(pipeline.latency(), 0.0);
    AudioBlock block(2, 200);
    block.setFrameCount(0);
    EXPECT_EQ(pipeline.read(block, 0, false), 0u);
    EXPECT_EQ(file.decoder->position(), 0u); // no output asked, no input pulled
    block.setFrameCount(200);
    ASSERT_EQ(pipeline.read(block, 0, false), 200u);
    for (uint32_t f = 0; f < 200; ++f) {
        ASSERT_EQ(block.channel(0)[f], float(pcm16Sample(f, 0)) * kInverse16);
        ASSERT_EQ(block.channel(1)[f], block.channel(0)[f]);
    }
    EXPECT_EQ(file.decoder->position(), 200u);
    pipeline.close();
}

using RecordPipeline = AudioBlockProcessor<SampleRateConverter<AudioEncoderStreamAdapter>>;

TEST(SampleRateConversionStage, RecordingWritesFileFramesAndReportsRackFrames)
{
    OVN::GP::MemoryStorage storage;
    storage.openOwned(OVN::GP::kModeReadWrite, 1 << 16, 1 << 16);
    auto* encoder = new OVN::MEDIA::WaveEncoderStream();
    encoder->attach(&storage, true, false);
    OVN::MEDIA::AudioFormat format;
    format.sampleRate = 44100;
    format.channels = 2;
    encoder->setFormat(format);

    RecordPipeline pipeline;
    pipeline.setEncoder(encoder, true);
    pipeline.setRates(88200.0f, 44100.0f);
    ASSERT_TRUE(pipeline.open());
    pipeline.setRates(88200.0f, 44100.0f); // the rack's rate above, the file's below
    AudioBlock block(2, 512);
    for (uint32_t f = 0; f < 512; ++f)
        block.channel(0)[f] = block.channel(1)[f] = 0.25f * std::sin(float(f) * 0.01f);
    uint32_t fileFrames = 0;
    for (int i = 0; i < 10; ++i)
        fileFrames += pipeline.write(block);
    EXPECT_NEAR(double(fileFrames), 2560.0, 2.0);
    EXPECT_EQ(encoder->format().frameCount, fileFrames);
    EXPECT_EQ(pipeline.recordedLength(), std::rint(fileFrames * 2.0));
    pipeline.close(); // completes the file
    EXPECT_EQ(readU32(Bytes(storage.data(), storage.data() + 44), 40), fileFrames * 4);
}

} // namespace
