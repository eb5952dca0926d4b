#pragma once
// The host's transport as the host binding reports it for one block: play and cycle state,
// positions, tempo and time signature. Filled and read on the audio thread.

#include "engine/ab/MusicalPosition.h"

#include <cstdint>

namespace OVN::AB {

struct TransportInfo {
    // Flag bits.
    static constexpr uint32_t kPlaying = 1u << 1;
    static constexpr uint32_t kCycleActive = 1u << 2;
    static constexpr uint32_t kBarStartValid = 1u << 11;
    static constexpr uint32_t kCycleValid = 1u << 12;
    static constexpr uint32_t kTempoAndSignatureValid = 1u << 13;

    // The defaults a host binding starts from before it fills in what its host knows.
    uint32_t flags = 0;
    MusicalPosition position;
    float tempo = 120.0f; // beats per minute
    MusicalPosition barStart;
    MusicalPosition cycleStart;
    MusicalPosition cycleEnd;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
};

} // namespace OVN::AB
