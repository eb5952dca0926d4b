#pragma once
// Converters between the sample codings of WAV files (8-bit unsigned, 16/24/32-bit signed
// integer, 32-bit float; little-endian) and float channels. Pure functions; any thread.

#include <cstdint>

namespace OVN::MEDIA::DETAIL {

struct WaveSampleConverter {
    // Bytes one sample occupies in the file.
    uint32_t bytesPerSample;
    // Interleaved file frames (fileChannels samples each) to the first `targetChannels`
    // channels; extra file channels are skipped.
    void (*decode)(const uint8_t* bytes, uint32_t fileChannels, uint32_t frames, float* const* target,
                   uint32_t targetChannels, uint32_t targetOffset);
    // Float channels to interleaved file frames; file channels beyond `sourceChannels` (or
    // without a buffer) get the coding of 0.0. Samples are clamped to [-1, 1]; NaN writes 0.0.
    void (*encode)(const float* const* source, uint32_t sourceChannels, uint32_t sourceOffset, uint32_t frames,
                   uint8_t* bytes, uint32_t fileChannels);
};

// The decoder's converter for a width and format tag, or null. 20-bit data are read as the
// usual 3-byte containers.
const WaveSampleConverter* findWaveDecodeConverter(uint32_t bitsPerSample, uint32_t formatTag);
// The encoder's converter for a width and sample kind, or null (20-bit is not written).
const WaveSampleConverter* findWaveEncodeConverter(uint32_t bitsPerSample, uint32_t sampleKind);

// Scale factors of the integer codings.
constexpr float kInverse16 = 32769.0f / 1073741824.0f; // 0x8001 * 2^-30, the float nearest 1/32767
constexpr double kScale32 = 2147483640.0;

} // namespace OVN::MEDIA::DETAIL
