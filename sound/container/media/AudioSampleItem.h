#pragma once
// An item that stores a multichannel float audio sample with its sample rate. Used by one
// thread at a time.

#include "sound/container/core/Item.h"
#include "sound/container/media/AudioSampleBlock.h"

namespace OVN::SOUND {

class AudioSampleItem : public Item {
public:
    static constexpr uint32_t kKind = kKindAudioSampleItem;
    static constexpr uint32_t kFrameVersion = 1;

    AudioSampleItem() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "sample-rate", "num-samples", "num-channels".
    void getProperties(PropertyList& list) const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    // A block of another version leaves the samples as they were; a block whose counts the
    // remaining bytes cannot hold (or more than 512 channels) gives status 8.
    Status read(GP::Stream& stream, ReadContext& context) override;

    uint32_t sampleRate = 0;
    AudioSampleBlock block;

protected:
    AudioSampleItem(const AudioSampleItem& other) = default;
};

} // namespace OVN::SOUND
