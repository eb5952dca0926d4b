#pragma once
// A binary chunk that carries a preset's data, with one extra stored number. Used by one
// thread at a time.

#include "sound/container/chunk/BinaryChunk.h"

namespace OVN::SOUND {

class PresetChunk : public BinaryChunk {
public:
    PresetChunk() = default;
    PresetChunk(const PresetChunk& other) = default;

    // u32 1, the binary chunk, then u32 chunkNumber (only after a successful chunk write).
    bool write(GP::Stream& stream, WriteContext* context) const override;
    bool read(GP::Stream& stream, ReadContext* context) override;

    uint32_t chunkNumber = 0;
};

} // namespace OVN::SOUND
