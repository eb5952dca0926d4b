#pragma once
// The item that stores a preset's or module's sound information (its child under key 0).
// Used by one thread at a time.

#include "sound/container/core/Item.h"
#include "sound/container/info/SoundInfo.h"

namespace OVN::SOUND {

class SoundInfoItem : public Item {
public:
    static constexpr uint32_t kKind = kKindSoundInfoItem;
    static constexpr uint32_t kFrameVersion = 1;

    SoundInfoItem() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // The key-value form of the record while the payload is loaded.
    void getProperties(PropertyList& list) const override;
    // Stamps the writer versions into the record and writes its stored form.
    Status write(GP::Stream& stream, WriteContext& context) override;
    // The record is replaced only when the stored form was read completely.
    Status read(GP::Stream& stream, ReadContext& context) override;

    SoundInfo& info() { return m_info; }
    const SoundInfo& info() const { return m_info; }

protected:
    SoundInfoItem(const SoundInfoItem& other) = default;

private:
    SoundInfo m_info;
};

} // namespace OVN::SOUND
