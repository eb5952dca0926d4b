#pragma once
// The control room's cabinet sets (one recorded cabinet with up to eight microphone responses
// and the matching data handed to the amplifiers before it) and the process-wide list they are
// entered into. Registered once on the user-interface thread at start-up; read-only after.

#include "dsp/amps/SpeakerLoadRecord.h"

#include <cstdint>
#include <vector>

namespace OVN::DSP {

struct ControlRoomCabinetSet {
    static constexpr int32_t kMaxMicrophones = 8;

    int32_t id;
    const char* name;
    int32_t microphoneCount;
    // One mono response per microphone, `length` samples at `sampleRate`; unused entries null.
    const float* impulseResponses[kMaxMicrophones];
    // Unused entries empty.
    const char* microphoneNames[kMaxMicrophones];
    // Carried with the set; nothing in the control room reads it.
    int32_t auxiliary;
    float levelDb;
    int32_t sampleRate;
    int32_t length;
    int32_t matchingId;
    SpeakerLoadRecord matchingRecord;
};

// Appends the set unless one with its id is listed; answers whether it was added. Throws
// std::length_error("list too long") when the list cannot grow.
bool registerControlRoomCabinetSet(const ControlRoomCabinetSet* set);
// The first listed set with the id, or null.
const ControlRoomCabinetSet* findControlRoomCabinetSet(int32_t id);
// The list in registration order (the order of the set selector).
const std::vector<const ControlRoomCabinetSet*>& controlRoomCabinetSets();

// Start-up registration: the seven control-room sets in the order 0, 1, 5, 2, 3, 4, 10, then
// the matched cabinet's 29 model records. Calling it again adds nothing.
void registerCabinetModelLists();

} // namespace OVN::DSP
