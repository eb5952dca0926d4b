#pragma once
// Pipeline stage that presents every stream as stereo: a mono stream's channel is copied into
// the second channel of the block. Same threads as the stage below.

#include "engine/ab/AudioBlock.h"
#include "media/stream/AudioFormat.h"

#include <algorithm>

namespace ovn::vellatone::media {

template <class Below>
class MonoStereoConverter : public Below {
public:
    bool open()
    {
        if (!Below::open())
            return false;
        m_format = Below::format();
        m_format.channels = 2;
        return true;
    }

    uint32_t read(OVN::AB::AudioBlock& block, uint32_t streamIndex, bool nonBlocking)
    {
        const uint32_t got = Below::read(block, streamIndex, nonBlocking);
        if (Below::format().channels < block.channelCount() && block.channelCount() >= 2) {
            const float* left = block.channel(0);
            float* right = block.channel(1);
            if (left != nullptr && right != nullptr) {
                std::copy(left, left + block.frameCount(), right);
                block.invalidatePeak(1);
            }
        }
        return got;
    }

    const OVN::MEDIA::AudioFormat& format() const { return m_format; }

private:
    OVN::MEDIA::AudioFormat m_format;
};

} // namespace ovn::vellatone::media
