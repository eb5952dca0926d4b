#include "media/wave/WaveSampleConverter.h"

#include <cmath>
#include <cstring>

namespace OVN::MEDIA::DETAIL {

namespace {

// Clamped to [-1, 1]; NaN has no sound value and becomes silence.
inline float clampSample(float x)
{
    if (std::isnan(x))
        return 0.0f;
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

struct U8 {
    static constexpr uint32_t kBytes = 1;
    static float decode(const uint8_t* p) { return float(p[0]) / 127.0f - 1.0f; }
    static void encode(float x, uint8_t* p) { p[0] = static_cast<uint8_t>(std::nearbyint((clampSample(x) + 1.0f) * 127.0f)); }
};

struct S16 {
    static constexpr uint32_t kBytes = 2;
    static float decode(const uint8_t* p) { return float(int16_t(uint16_t(p[0] | (p[1] << 8)))) * kInverse16; }
    static void encode(float x, uint8_t* p)
    {
        const int32_t v = static_cast<int32_t>(std::nearbyint(clampSample(x) * 32767.0f));
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
};

struct S24 {
    static constexpr uint32_t kBytes = 3;
    static float decode(const uint8_t* p)
    {
        const int32_t v = int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24));
        return static_cast<float>(double(v) * (1.0 / kScale32));
    }
    static void encode(float x, uint8_t* p)
    {
        const int32_t v = static_cast<int32_t>(std::nearbyint(double(clampSample(x)) * kScale32));
        p[0] = uint8_t(uint32_t(v) >> 8);
        p[1] = uint8_t(uint32_t(v) >> 16);
        p[2] = uint8_t(uint32_t(v) >> 24);
    }
};

struct S32 {
    static constexpr uint32_t kBytes = 4;
    static float decode(const uint8_t* p)
    {
        const int32_t v = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
        return static_cast<float>(double(v) * (1.0 / kScale32));
    }
    static void encode(float x, uint8_t* p)
    {
        const uint32_t v = uint32_t(static_cast<int32_t>(std::nearbyint(double(clampSample(x)) * kScale32)));
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
};

struct F32 {
    static constexpr uint32_t kBytes = 4;
    static float decode(const uint8_t* p)
    {
        float x;
        std::memcpy(&x, p, 4); // the machine is little-endian like the file
        return x;
    }
    static void encode(float x, uint8_t* p)
    {
        const float c = clampSample(x);
        std::memcpy(p, &c, 4);
    }
};

template <class Coding>
void decodeFrames(const uint8_t* bytes, uint32_t fileChannels, uint32_t frames, float* const* target,
                  uint32_t targetChannels, uint32_t targetOffset)
{
    const uint32_t used = targetChannels < fileChannels ? targetChannels : fileChannels;
    const size_t frameBytes = size_t(fileChannels) * Coding::kBytes;
    for (uint32_t c = 0; c < used; ++c) {
        float* out = target[c];
        if (out == nullptr)
            continue;
        out += targetOffset;
        const uint8_t* in = bytes + size_t(c) * Coding::kBytes;
        for (uint32_t f = 0; f < frames; ++f, in += frameBytes)
            out[f] = Coding::decode(in);
    }
}

template <class Coding>
void encodeFrames(const float* const* source, uint32_t sourceChannels, uint32_t sourceOffset, uint32_t frames,
                  uint8_t* bytes, uint32_t fileChannels)
{
    const size_t frameBytes = size_t(fileChannels) * Coding::kBytes;
    for (uint32_t c = 0; c < fileChannels; ++c) {
        const float* in = c < sourceChannels && source != nullptr ? source[c] : nullptr;
        uint8_t* out = bytes + size_t(c) * Coding::kBytes;
        for (uint32_t f = 0; f < frames; ++f, out += frameBytes)
            Coding::encode(in != nullptr ? in[sourceOffset + f] : 0.0f, out);
    }
}

template <class Coding>
constexpr WaveSampleConverter converterFor()
{
    return WaveSampleConverter{Coding::kBytes, &decodeFrames<Coding>, &encodeFrames<Coding>};
}

constexpr WaveSampleConverter kUnsigned8 = converterFor<U8>();
constexpr WaveSampleConverter kSigned16 = converterFor<S16>();
constexpr WaveSampleConverter kSigned24 = converterFor<S24>();
constexpr WaveSampleConverter kSigned32 = converterFor<S32>();
constexpr WaveSampleConverter kFloat32 = converterFor<F32>();

constexpr uint32_t kTagPcm = 1;
constexpr uint32_t kTagFloat = 3;

} // namespace

const WaveSampleConverter* findWaveDecodeConverter(uint32_t bitsPerSample, uint32_t formatTag)
{
    switch (bitsPerSample) {
    case 8:
        return &kUnsigned8;
    case 16:
        return &kSigned16;
    case 20:
    case 24:
        return &kSigned24;
    case 32:
        return formatTag == kTagPcm ? &kSigned32 : (formatTag == kTagFloat ? &kFloat32 : nullptr);
    default:
        return nullptr;
    }
}

const WaveSampleConverter* findWaveEncodeConverter(uint32_t bitsPerSample, uint32_t sampleKind)
{
    return bitsPerSample == 20 ? nullptr : findWaveDecodeConverter(bitsPerSample, sampleKind);
}

} // namespace OVN::MEDIA::DETAIL
