#include "components/cabinets/dsp/MatchedCabinetPro.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

MatchedCabinetPro::MatchedCabinetPro()
    // The rebuild waits until responses exist: this class requests it in prepare.
    : ConvolutionCabBase(kMinimumDb, kMaximumDb, false)
{
}

float MatchedCabinetPro::meterPosition(float peak)
{
    return std::min(1.0f, std::sqrt(std::max(0.0f, peak)));
}

void MatchedCabinetPro::setParamCrossfader(float x)
{
    if (x == m_crossfader.load(std::memory_order_relaxed))
        return;
    m_crossfader.store(x, std::memory_order_relaxed);
    m_crossfaderChanged.store(true, std::memory_order_release);
    requestImpulseResponseUpdate();
}

void MatchedCabinetPro::setImpulseResponses(const AB::AudioBlock& cabinet, float cabinetRate,
                                            const AB::AudioBlock& room, float roomRate)
{
    m_responses.handOver(cabinet, cabinetRate, room, roomRate);
    if (lifeState() != kPrepared)
        return;
    m_responses.convert(processingRate());
    requestImpulseResponseUpdate();
}

bool MatchedCabinetPro::init()
{
    const bool ok = ConvolutionCabBase::init();
    setParamAir(0.0f);
    m_crossfader.store(kInitialCrossfade, std::memory_order_relaxed);
    return ok;
}

void MatchedCabinetPro::release()
{
    ConvolutionCabBase::release();
    m_responses.release();
}

void MatchedCabinetPro::prepareEffect(float sampleRate, int32_t blockSize, int32_t factor)
{
    ConvolutionCabBase::prepareEffect(sampleRate, blockSize, factor);
    const int32_t block = std::max(1, blockSize);
    m_crossFadeBlocks = std::max(1, static_cast<int32_t>(kResponseCrossFadeSeconds * sampleRate / block + 0.5));
    m_crossFadeStep = 1.0f / static_cast<float>(block * m_crossFadeBlocks);
    // The amplifiers in front learn of this cabinet at the next control pass.
    setMatching(0, nullptr);
    m_listenerUpdateDue.store(true, std::memory_order_release);
    if (!m_responses.hasResponses())
        return;
    if (sampleRate != m_preparedRate) {
        m_preparedRate = sampleRate;
        m_responses.invalidateForRate();
    }
    // Also converts a pair handed over before the first preparation at this rate.
    m_responses.convert(processingRate());
    requestImpulseResponseUpdate();
}

void MatchedCabinetPro::buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo)
{
    stereo = isStereo();
    sampleRate = static_cast<int32_t>(m_responses.render(out, m_crossfader.load(std::memory_order_relaxed)));
    for (int32_t c = 0; c < out.channelCount(); ++c)
        out.invalidatePeak(c);
}

} // namespace OVN::DSP
