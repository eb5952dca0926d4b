#pragma once
// A receiver of host time information (tempo, song position, transport record). The
// time-info broadcaster calls it on the audio thread, and once on the user-interface thread
// when the listener is added; the defaults want nothing and do nothing.

#include <cstdint>

namespace OVN::DSP {

struct TimeInfoRecord;

class TimeInfoListener {
public:
    // Bits of timeInfoFlags().
    static constexpr uint32_t kWantsTempo = 1;
    static constexpr uint32_t kWantsSongPosition = 2;
    static constexpr uint32_t kWantsTimeInfo = 4;

    virtual ~TimeInfoListener() = default;

    virtual uint32_t timeInfoFlags() const { return 0; }
    virtual void setTempo(double /*beatsPerMinute*/) {}
    virtual void setSongPosition(double /*quarterNotes*/, bool /*playing*/) {}
    // record is null when the listener is added outside a broadcast.
    virtual void setTimeInfo(const TimeInfoRecord* /*record*/) {}
};

} // namespace OVN::DSP
