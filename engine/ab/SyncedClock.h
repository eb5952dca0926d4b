#pragma once
// Follows the host's musical position, tempo, time signature, play state and cycle block by
// block, takes small disagreements between the host's position and its own prediction as
// jitter, and turns tempo and time-signature changes into one tempo event. Audio thread only;
// the instrument reads its state while it processes the block.

#include "engine/ab/MusicalPosition.h"
#include "engine/ab/Transport.h"

#include <cstdint>

namespace OVN::AB {

class EventList;
class InterfaceBase;
struct TransportInfo;

class SyncedClock : public Transport {
public:
    // Change flags.
    static constexpr uint32_t kTempoChanged = 1u << 0;
    static constexpr uint32_t kSignatureChanged = 1u << 1;
    // Host positions this close to the predicted one are jitter (under one beat in any case).
    static constexpr uint32_t kJitterTicks = 10099;

    SyncedClock(InterfaceBase* owner, float tempo);

    // One block's transport record; `frames` are host frames, turned into internal frames while
    // the owner converts rates, unless `framesAreInternal`.
    void update(const TransportInfo& transport, uint32_t frames, bool framesAreInternal);
    // The playing part of `update`: position, end position and the next block's expected start.
    void advance(const MusicalPosition& position, uint32_t frames);
    // While playing: one tempo event at frame 0 when tempo or time signature changed (and the
    // feature mask asks for tempo events); the change flags are then cleared.
    void generateEvents(EventList& list, uint32_t featureMask);

    float tempo() const { return m_tempo; }
    uint32_t numerator() const { return m_numerator; }
    uint32_t denominator() const { return m_denominator; }
    bool isPlaying() const { return m_playing; }
    bool isCycleActive() const { return m_cycleActive; }
    const MusicalPosition& currentPosition() const { return m_current; }
    const MusicalPosition& barStartPosition() const { return m_barStart; }
    const MusicalPosition& cycleStart() const { return m_cycleStart; }
    const MusicalPosition& cycleEnd() const { return m_cycleEnd; }
    const MusicalPosition& endPosition() const { return m_end; }
    const MusicalPosition& expectedPosition() const { return m_expected; }
    uint32_t frameCount() const { return m_frameCount; }
    uint32_t changeFlags() const { return m_changeFlags; }

private:
    float m_tempo;
    uint32_t m_numerator = 4;
    uint32_t m_denominator = 4;
    bool m_playing = false;
    bool m_cycleActive = false;
    MusicalPosition m_current;
    MusicalPosition m_barStart;
    MusicalPosition m_cycleStart;
    MusicalPosition m_cycleEnd;
    MusicalPosition m_end;
    uint32_t m_frameCount = 0;
    InterfaceBase* m_owner;
    MusicalPosition m_expected;
    uint32_t m_changeFlags = 0;
};

} // namespace OVN::AB
