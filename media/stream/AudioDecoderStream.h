#pragma once
// A reader that turns a byte storage into blocks of float samples. Used by one thread at a
// time; order of calls: attach, open, format, seek/read any number of times, detach.

#include "media/stream/AudioStream.h"

namespace OVN::AB {
class AudioBlock;
}

namespace OVN::MEDIA {

class AudioDecoderStream : public virtual AudioStream {
public:
    // Reads the file header from the storage's start and publishes the format; true when the
    // file can be decoded.
    virtual bool open() = 0;
    // True for a decoder whose source keeps growing while it is read; no file decoder is one.
    virtual bool isLiveSource() const { return false; }
    // Decodes as many frames as the block's frame count from the current position into the
    // block's channels. Answers the frames decoded (0 at the end or on error) and advances
    // the position by them.
    virtual uint32_t read(AB::AudioBlock& block) = 0;
};

} // namespace OVN::MEDIA
