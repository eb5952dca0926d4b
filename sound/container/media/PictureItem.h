#pragma once
// A picture stored as a binary chunk item with a picture type and a file name. Used by one
// thread at a time.

#include "sound/container/chunk/BinaryChunkItem.h"

#include <string>

namespace OVN::SOUND {

class PictureItem : public BinaryChunkItem {
public:
    static constexpr uint32_t kKind = kKindPictureItem;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kPictureVersion = 2;

    PictureItem() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "picture-type" (signed), "filename", then the chunk size while loaded.
    void getProperties(PropertyList& list) const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Picture version 1 holds the file name as a stored file reference, 0 and 2 as UTF-8;
    // above 2 is status 6.
    Status read(GP::Stream& stream, ReadContext& context) override;

    uint32_t pictureType = 0;
    std::u16string fileName;

protected:
    PictureItem(const PictureItem& other) = default;
};

} // namespace OVN::SOUND
