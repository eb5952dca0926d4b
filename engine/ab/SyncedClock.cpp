#include "engine/ab/SyncedClock.h"

#include "engine/ab/EventList.h"
#include "engine/ab/InterfaceBase.h"
#include "engine/ab/TransportInfo.h"

namespace OVN::AB {

namespace {

constexpr uint32_t kSecondsPerMinute = 60;

} // namespace

SyncedClock::SyncedClock(InterfaceBase* owner, float tempo) : m_tempo(tempo), m_owner(owner) {}

void SyncedClock::update(const TransportInfo& transport, uint32_t frames, bool framesAreInternal) {
    if (!framesAreInternal && m_owner != nullptr && m_owner->isConversionActive())
        frames = m_owner->internalFramesFor(frames);
    // NaN never equals anything, so a NaN tempo counts as a change.
    if (!(transport.tempo == m_tempo)) {
        m_tempo = transport.tempo;
        m_changeFlags |= kTempoChanged;
    }
    if (transport.flags & TransportInfo::kTempoAndSignatureValid) {
        if (transport.numerator != m_numerator || transport.denominator != m_denominator)
            m_changeFlags |= kSignatureChanged;
        m_numerator = transport.numerator;
        m_denominator = transport.denominator;
    }
    if (transport.flags & TransportInfo::kCycleValid) {
        m_cycleStart = transport.cycleStart;
        m_cycleEnd = transport.cycleEnd;
        m_cycleActive = (transport.flags & TransportInfo::kCycleActive) != 0;
    }
    if (transport.flags & TransportInfo::kBarStartValid)
        m_barStart = transport.barStart;
    if (transport.flags & TransportInfo::kPlaying) {
        advance(transport.position, frames);
        return;
    }
    m_playing = false;
    if (transport.position != m_current)
        m_current = transport.position;
}

void SyncedClock::advance(const MusicalPosition& position, uint32_t frames) {
    m_frameCount = frames;
    if (m_playing) {
        const MusicalPosition& later = position > m_expected ? position : m_expected;
        const MusicalPosition& earlier = position > m_expected ? m_expected : position;
        const int64_t distance = later.totalTicks() - earlier.totalTicks();
        if (distance < MusicalPosition::kTicksPerBeat && distance <= kJitterTicks)
            m_current = m_expected;
        else if (position != m_current)
            m_current = position;
    } else {
        if (position != m_current)
            m_current = position;
        m_playing = true;
    }

    const uint32_t rate = m_owner != nullptr ? m_owner->internalSampleRate() : 0;
    const double framesPerMinute = double(uint32_t(rate * kSecondsPerMinute));
    const double endBeats = double(m_tempo) * frames / framesPerMinute + position.position;
    m_end = MusicalPosition::fromBeats(endBeats);

    m_expected = m_end;
    if (m_cycleActive && m_current >= m_cycleStart && m_current < m_cycleEnd && m_end > m_cycleEnd) {
        // Move back by whole cycles until the position no longer lies after the cycle end.
        const int64_t length = m_cycleEnd.totalTicks() - m_cycleStart.totalTicks();
        const int64_t over = m_end.totalTicks() - m_cycleEnd.totalTicks();
        const int64_t cycles = (over + length - 1) / length;
        m_expected = MusicalPosition::fromTicks(m_end.totalTicks() - cycles * length);
    }
    m_expected.updatePosition();
}

void SyncedClock::generateEvents(EventList& list, uint32_t featureMask) {
    if (!m_playing)
        return;
    if ((featureMask & InterfaceBase::kFeatureTempoEvents) && m_changeFlags != 0)
        list.insertTempoEvent(0, m_tempo, m_numerator, m_denominator);
    m_changeFlags = 0;
}

} // namespace OVN::AB
