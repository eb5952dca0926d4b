#pragma once
// A writer that turns blocks of float samples into a byte storage. Used by one thread at a
// time; order of calls: attach, setFormat, start, write (and seek) any number of times, detach
// (which completes the file).

#include "media/stream/AudioStream.h"

namespace OVN::AB {
class ConstAudioBlock;
}

namespace OVN::MEDIA {

class AudioEncoderStream : public virtual AudioStream {
public:
    // Writes the file header for the current format.
    virtual bool start() { return true; }
    // Encodes every frame of the block at the current position; answers the frames written.
    virtual uint32_t write(const AB::ConstAudioBlock& block) = 0;
};

} // namespace OVN::MEDIA
