#pragma once
// The format record every audio stream keeps and reports: rate, length, channels, sample width
// and how the data is coded. A plain value; copied between threads only by its owner.

#include <cstdint>

namespace OVN::MEDIA {

// Sample kinds, the WAV format tags of the two codings every stream can describe.
constexpr uint32_t kSampleKindPcm = 1;
constexpr uint32_t kSampleKindFloat = 3;

struct AudioFormat {
    // The stream knows its format: set by a successful open or by the first decoded data.
    bool valid = false;
    uint32_t sampleKind = kSampleKindPcm;
    uint32_t sampleRate = 44100;
    // Length in frames; one frame holds one sample of every channel.
    uint32_t frameCount = 0;
    uint32_t channels = 2;
    // Sample width in the file; compressed streams report 16.
    uint32_t bitsPerSample = 16;
    uint32_t bitRate = 705600;
    bool variableBitRate = false;
    // Frames of one coded unit (an MP3 frame, an AIFF read block, ...).
    uint32_t framesPerPacket = 1024;
    uint32_t packetCount = 0;
    bool seekable = false;

    bool operator==(const AudioFormat&) const = default;
};

} // namespace OVN::MEDIA
