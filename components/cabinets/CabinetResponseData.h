#pragma once
// The microphone responses of the control-room sets and the matched-cabinet models: float
// arrays made at build time by tools/cabinets/make_cabinet_responses.py. Read-only data,
// usable from any thread.

#include <cstdint>

namespace OVN::DSP {

// The response of one microphone (0-based) of a control-room set, or null when there is none
// of exactly `length` samples.
const float* controlRoomCabinetResponse(int32_t setId, int32_t microphone, int32_t length);
// Microphone 0 (mic A) or 1 (mic B) of a matched-cabinet model, or null when there is none of
// exactly `length` samples.
const float* matchedCabinetResponse(int32_t modelId, int32_t microphone, int32_t length);

} // namespace OVN::DSP
