#pragma once
// A decoder of one audio file held in a storage: reports the sample rate, channel count and
// frame count of the data and reads frames as 32-bit floats. Used by one thread at a time
// (the thread that loads impulse responses).

#include <cstdint>

namespace OVN::AB {
class AudioBlock;
}

namespace OVN::VLTR::COMP {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    virtual int32_t sampleRate() const = 0;
    virtual int32_t channelCount() const = 0;
    virtual int64_t frameCount() const = 0;
    // Reads up to `frames` frames, channels interleaved, into out (room for frames times
    // channelCount() floats). Answers the frames read: fewer at the end, 0 after the end or when
    // the data turn out damaged (a sample that is not a finite number).
    virtual int64_t readFrames(float* out, int64_t frames) = 0;
    // Releases the data; every later call reports nothing.
    virtual void close() = 0;

    // Sizes block to channelCount() channels of frameCount() frames and reads every frame
    // into it. False (the block's samples unspecified) when the data end early, are damaged
    // or do not fit a block.
    bool readInto(AB::AudioBlock& block);
};

} // namespace OVN::VLTR::COMP
