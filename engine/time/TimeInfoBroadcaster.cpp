#include "engine/time/TimeInfoBroadcaster.h"

#include "engine/dsp/TimeInfoListener.h"
#include "engine/dsp/TimeInfoRecord.h"

#include <algorithm>
#include <cmath>

namespace OVN::VLTR {

namespace {

// The smallest change of tempo or position that is passed on: 1e-15 as a single-precision
// value, widened.
const double kChangeThreshold = static_cast<double>(1e-15f);

void removeAll(std::vector<OVN::DSP::TimeInfoListener*>& list, OVN::DSP::TimeInfoListener* listener)
{
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

} // namespace

void TimeInfoBroadcaster::addListener(OVN::DSP::TimeInfoListener* listener)
{
    const uint32_t flags = listener->timeInfoFlags();
    if (flags & OVN::DSP::TimeInfoListener::kWantsTempo) {
        listener->setTempo(tempo());
        std::lock_guard lock(m_tempoMutex);
        m_tempoListeners.push_back(listener);
    }
    if (flags & OVN::DSP::TimeInfoListener::kWantsSongPosition) {
        listener->setSongPosition(songPosition(), isPlaying());
        std::lock_guard lock(m_positionMutex);
        m_positionListeners.push_back(listener);
    }
    if (flags & OVN::DSP::TimeInfoListener::kWantsTimeInfo) {
        listener->setTimeInfo(m_currentRecord.load(std::memory_order_acquire));
        std::lock_guard lock(m_transportMutex);
        m_transportListeners.push_back(listener);
    }
}

void TimeInfoBroadcaster::removeListener(OVN::DSP::TimeInfoListener* listener)
{
    const uint32_t flags = listener->timeInfoFlags();
    if (flags & OVN::DSP::TimeInfoListener::kWantsTempo) {
        std::lock_guard lock(m_tempoMutex);
        removeAll(m_tempoListeners, listener);
    }
    if (flags & OVN::DSP::TimeInfoListener::kWantsSongPosition) {
        std::lock_guard lock(m_positionMutex);
        removeAll(m_positionListeners, listener);
    }
    if (flags & OVN::DSP::TimeInfoListener::kWantsTimeInfo) {
        std::lock_guard lock(m_transportMutex);
        removeAll(m_transportListeners, listener);
    }
}

void TimeInfoBroadcaster::update(const OVN::DSP::TimeInfoRecord* record)
{
    if (record == nullptr)
        return;
    const bool playing = record->isPlaying();
    m_playing.store(playing, std::memory_order_relaxed);
    m_currentRecord.store(record, std::memory_order_release);

    const double tempo = static_cast<double>(record->tempo);
    if (std::fabs(tempo - m_tempo.load(std::memory_order_relaxed)) > kChangeThreshold) {
        m_tempo.store(tempo, std::memory_order_relaxed);
        std::unique_lock lock(m_tempoMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            for (OVN::DSP::TimeInfoListener* listener : m_tempoListeners)
                listener->setTempo(tempo);
        }
    }

    const double position = record->songPosition;
    if (std::fabs(position - m_songPosition.load(std::memory_order_relaxed)) > kChangeThreshold) {
        m_songPosition.store(position, std::memory_order_relaxed);
        std::unique_lock lock(m_positionMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            for (OVN::DSP::TimeInfoListener* listener : m_positionListeners)
                listener->setSongPosition(position, playing);
        }
    }

    {
        std::unique_lock lock(m_transportMutex, std::try_to_lock);
        if (lock.owns_lock()) {
            for (OVN::DSP::TimeInfoListener* listener : m_transportListeners)
                listener->setTimeInfo(record);
        }
    }

    m_currentRecord.store(nullptr, std::memory_order_release);
}

void TimeInfoBroadcaster::resendTempo()
{
    std::unique_lock lock(m_tempoMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const double tempo = m_tempo.load(std::memory_order_relaxed);
    for (OVN::DSP::TimeInfoListener* listener : m_tempoListeners)
        listener->setTempo(tempo);
}

} // namespace OVN::VLTR
