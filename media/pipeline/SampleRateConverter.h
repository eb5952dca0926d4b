#pragma once
// Pipeline stage that converts between the file's rate (the stage below) and the output rate
// (the owner's side). Reading pulls as many file frames as the requested output frames need;
// writing converts each block from the output rate to the file's rate before the encoder.
// Reading runs on the owner's thread or a decoupling worker (try-lock when non-blocking),
// writing on the recording writer thread, setRates on the control thread in a blocked section.

#include "dsp/resampler/Resampler.h"
#include "engine/ab/AudioBlock.h"
#include "engine/ab/AudioBlockResampling.h"
#include "media/pipeline/FadingBlocker.h"
#include "media/stream/AudioFormat.h"

#include <cmath>
#include <mutex>

namespace ovn::vellatone::media {

template <class Below>
class SampleRateConverter : public Below {
public:
    static constexpr uint32_t kChannels = 2;
    static constexpr int32_t kQuality = 2;
    static constexpr uint32_t kMinWorkFrames = 128;

    // Opens the stage below inside a blocked section and sets the rates: the current output
    // rate, the input rate of the stream.
    bool open()
    {
        return this->blocker().runBlocked(this->isOpen(), [&] {
            if (!Below::open())
                return false;
            applyRates(m_outputRate, -1.0f);
            if (m_work.capacity() < kMinWorkFrames || m_work.channelCount() != kChannels)
                m_work.allocate(kChannels, kMinWorkFrames);
            return true;
        });
    }

    // Control thread: a negative input rate re-reads the rate of the stream below.
    void setRates(float outputRate, float inputRate)
    {
        this->blocker().runBlocked(this->isOpen(), [&] { applyRates(outputRate, inputRate); });
    }

    // Fills the block's frames at the output rate; answers the output frames that came from
    // file frames. Non-blocking callers get silence while the stage is busy.
    uint32_t read(OVN::AB::AudioBlock& block, uint32_t streamIndex, bool nonBlocking)
    {
        std::unique_lock lock(this->blocker().mutex(), std::defer_lock);
        if (nonBlocking) {
            if (!lock.try_lock()) {
                FadingBlocker::writeSilence(block);
                return 0;
            }
        } else {
            lock.lock();
        }
        const uint32_t n = block.frameCount();
        if (n == 0)
            return 0;
        const uint32_t m = inputFramesFor(n);
        if (m_work.capacity() < m || m_work.channelCount() != kChannels)
            m_work.allocate(kChannels, std::max(m, kMinWorkFrames));
        m_work.ranges().clear();
        m_work.setFrameCount(m);
        const uint32_t got = Below::read(m_work, streamIndex, nonBlocking);
        const uint32_t produced = got >= m ? n : std::min(n, m_forward.outputFramesFor(got));
        block.setSilenceMask(0);
        block.setAllSilent(false);
        m_forward.processBuffer(m_work, block);
        return produced;
    }

    // Writer thread: converts the block to the file's rate and hands it to the encoder.
    uint32_t write(OVN::AB::AudioBlock& block)
    {
        std::lock_guard lock(this->blocker().mutex());
        const uint32_t n = block.frameCount();
        const uint32_t c = m_reverse.outputFramesFor(n);
        if (m_work.capacity() < c || m_work.channelCount() != kChannels)
            m_work.allocate(kChannels, std::max(c, kMinWorkFrames));
        m_work.setSilenceMask(0);
        m_work.setAllSilent(false);
        m_work.setFrameCount(c);
        m_reverse.processBuffer(block, m_work);
        const uint32_t written = Below::write(m_work);
        m_recordedLength = std::rint(double(Below::format().frameCount) * m_ratioOutIn);
        return written;
    }

    // The stage below's format with the output rate and the frame count scaled to it.
    const OVN::MEDIA::AudioFormat& format() const { return m_format; }
    float outputRate() const { return m_outputRate; }
    float inputRate() const { return m_inputRate; }
    // Delay of the reading conversion in output frames.
    double latency() const { return m_latency; }
    // Frames recorded so far, counted at the output rate.
    double recordedLength() const { return m_recordedLength; }
    const OVN::DSP::Resampler& forwardConverter() const { return m_forward; }

    // Input frames the reading conversion consumes for n output frames from its current state.
    uint32_t inputFramesFor(uint32_t n) const
    {
        if (n == 0)
            return 0;
        const double estimate = std::ceil(double(n) * double(m_ratioInOut));
        uint32_t m = static_cast<uint32_t>(std::max(0.0, estimate));
        while (m_forward.outputFramesFor(m) < n)
            ++m;
        while (m > 0 && m_forward.outputFramesFor(m - 1) >= n)
            --m;
        return m;
    }

private:
    void applyRates(float outputRate, float inputRate)
    {
        m_outputRate = outputRate;
        if (inputRate < 0.0f) {
            m_format = Below::format();
            inputRate = float(m_format.sampleRate);
        }
        m_inputRate = inputRate;
        m_ratioInOut = inputRate / outputRate;
        m_ratioOutIn = outputRate / inputRate;
        m_forward.setup(inputRate, outputRate, kChannels, kQuality);
        m_reverse.setup(outputRate, inputRate, kChannels, kQuality);
        m_format.frameCount = static_cast<uint32_t>(double(Below::format().frameCount) * double(outputRate) / double(inputRate));
        m_format.sampleRate = static_cast<uint32_t>(outputRate);
        m_latency = double(m_forward.latencySamples()) / double(inputRate) * double(outputRate);
    }

    OVN::DSP::Resampler m_forward;
    OVN::DSP::Resampler m_reverse;
    OVN::MEDIA::AudioFormat m_format;
    float m_outputRate = 44100.0f;
    float m_inputRate = 44100.0f;
    float m_ratioInOut = 1.0f;
    float m_ratioOutIn = 1.0f;
    double m_latency = 0.0;
    double m_recordedLength = 0.0;
    OVN::AB::AudioBlock m_work;
};

} // namespace ovn::vellatone::media
