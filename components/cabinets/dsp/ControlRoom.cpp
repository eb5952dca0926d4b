#include "components/cabinets/dsp/ControlRoom.h"

#include "components/cabinets/DecibelTable.h"

#include <algorithm>

namespace OVN::DSP {

ControlRoom::ControlRoom() : ConvolutionCabBase(kMinimumDb, kMaximumDb, true)
{
    for (int k = 0; k < kChannels; ++k) {
        m_gain[k].store(0.0f);
        m_pan[k].store(0.5f);
        m_mute[k].store(false);
        m_solo[k].store(false);
    }
}

float ControlRoom::faderGain(float x)
{
    return (DecibelTable::gain(20.0f * x - 20.0f) - 0.1f) / 0.9f;
}

bool ControlRoom::isAudible(int k) const
{
    const uint32_t mask = m_soloMask.load();
    if (mask == 0)
        return !m_mute[k].load();
    return (mask >> k) & 1u;
}

void ControlRoom::setParamFader(int k, float x)
{
    if (k < 0 || k >= kChannels)
        return;
    const float g = faderGain(x);
    if (m_gain[k].exchange(g) == g)
        return;
    if (isAudible(k))
        requestImpulseResponseUpdate();
}

void ControlRoom::setParamPan(int k, float x)
{
    if (k < 0 || k >= kChannels)
        return;
    if (m_pan[k].exchange(x) == x)
        return;
    if (isAudible(k))
        requestImpulseResponseUpdate();
}

void ControlRoom::setParamMute(int k, bool on)
{
    if (k < 0 || k >= kChannels || m_mute[k].exchange(on) == on)
        return;
    if (m_soloMask.load() == 0)
        requestImpulseResponseUpdate();
}

void ControlRoom::setParamSolo(int k, bool on)
{
    if (k < 0 || k >= kChannels)
        return;
    if (on)
        m_soloMask.fetch_or(1u << k);
    else
        m_soloMask.fetch_and(~(1u << k));
    if (m_solo[k].exchange(on) != on)
        requestImpulseResponseUpdate();
}

bool ControlRoom::getParamMute(int k) const
{
    const ControlRoomCabinetSet* set = currentSet();
    if (set == nullptr || k < 0 || k >= set->microphoneCount)
        return false;
    return m_mute[k].load();
}

bool ControlRoom::getParamSolo(int k) const
{
    const ControlRoomCabinetSet* set = currentSet();
    if (set == nullptr || k < 0 || k >= set->microphoneCount)
        return false;
    return m_solo[k].load();
}

void ControlRoom::setParamBass(float x)
{
    if (m_bass.exchange(x) != x)
        requestImpulseResponseUpdate();
}

void ControlRoom::setParamTreble(float x)
{
    if (m_treble.exchange(x) != x)
        requestImpulseResponseUpdate();
}

void ControlRoom::setParamSetup(int id)
{
    const ControlRoomCabinetSet* set = findControlRoomCabinetSet(id);
    if (set == nullptr) {
        const auto& sets = controlRoomCabinetSets();
        set = sets.empty() ? nullptr : sets.front();
    }
    if (set == nullptr || set == currentSet())
        return;
    m_set.store(set, std::memory_order_release);
    uint32_t mask = 0;
    for (int k = 0; k < std::min(set->microphoneCount, kChannels); ++k)
        if (m_solo[k].load())
            mask |= 1u << k;
    m_soloMask.store(mask);
    requestImpulseResponseUpdate();
    setMatching(set->matchingId, &set->matchingRecord);
}

bool ControlRoom::init()
{
    const bool ok = ConvolutionCabBase::init();
    m_shelf.prepare(kShelfRate);
    m_shelf.reset();
    m_shelf.setVolume(0.5f);
    m_shelf.setFreq_1(kLowCorner);
    m_shelf.setFreq_2(kHighCorner);
    m_bass.store(0.5f);
    m_treble.store(0.5f);
    return ok;
}

void ControlRoom::release()
{
    ConvolutionCabBase::release();
}

void ControlRoom::buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo)
{
    const ControlRoomCabinetSet* set = currentSet();
    if (set == nullptr) {
        out.resize(1);
        out.clear(1);
        sampleRate = kNoSetRate;
        stereo = false;
        return;
    }
    sampleRate = set->sampleRate;
    const int32_t length = set->length;
    out.resize(length);
    out.clear(length);
    const float level = DecibelTable::gain(set->levelDb);
    stereo = false;
    float* left = out.channel(0);
    float* right = out.channel(1);
    for (int k = 0; k < std::min(set->microphoneCount, kChannels); ++k) {
        const float* response = set->impulseResponses[k];
        if (response == nullptr || !isAudible(k))
            continue;
        const float pan = m_pan[k].load();
        if (pan != 0.5f)
            stereo = true;
        const float g = m_gain[k].load() * level * 2.0f;
        const float gl = g * (1.0f - pan), gr = g * pan;
        for (int32_t l = 0; l < length; ++l) {
            left[l] += response[l] * gl;
            right[l] += response[l] * gr;
        }
    }
    m_shelf.setGain_1(0.125f + 0.75f * m_bass.load());
    m_shelf.setGain_2(0.125f + 0.75f * m_treble.load());
    m_shelf.setOn(true);
    m_shelf.process(left, right, length);
    m_shelf.setOn(false);
    out.invalidatePeak(0);
    out.invalidatePeak(1);
}

} // namespace OVN::DSP
