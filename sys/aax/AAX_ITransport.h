#pragma once
// The host's transport: play state, tempo, meter and positions in ticks (960000 per quarter
// note). Read on the audio thread (through a MIDI node) or the main thread (the controller).

#include "sys/aax/AAX.h"

class AAX_ITransport {
public:
    static constexpr int64_t kTicksPerQuarter = 960000;

    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* tempo) const = 0;
    virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* loopStartTicks, int64_t* loopEndTicks) const = 0;
};
