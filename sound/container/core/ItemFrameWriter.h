#pragma once
// Writes the 20-byte header of one class level's frame and patches the frame length when the
// level's write ends. ItemFrameWriterT takes kind and version from the class. Scoped; the
// writer's thread.

#include "sound/container/core/StreamSizePatcher.h"

#include <cstdint>

namespace OVN::SOUND {

class ItemFrameWriter : public StreamSizePatcher {
public:
    ItemFrameWriter(GP::Stream& stream, uint32_t kindId, uint32_t frameVersion);
};

template <class T>
class ItemFrameWriterT : public ItemFrameWriter {
public:
    explicit ItemFrameWriterT(GP::Stream& stream) : ItemFrameWriter(stream, T::kKind, T::kFrameVersion) {}
};

// Reads one frame header (u64 length and three u32) without checking it.
void skipFrameHeader(GP::Stream& stream);

} // namespace OVN::SOUND
