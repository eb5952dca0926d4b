#pragma once
// An item that refers to a file outside the container. Used by one thread at a time.

#include "sound/container/core/Item.h"
#include "sound/container/media/FileReference.h"

namespace OVN::SOUND {

class ExternalFileReference : public Item {
public:
    static constexpr uint32_t kKind = kKindExternalFileReference;
    static constexpr uint32_t kFrameVersion = 1;

    ExternalFileReference() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "value": the reference's text form.
    void getProperties(PropertyList& list) const override;
    // Status 8 when the stream is not writable when the product-number text is due.
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Status 8 for a record version other than 1 or a stream that is not readable then.
    Status read(GP::Stream& stream, ReadContext& context) override;

    FileReference reference;

protected:
    ExternalFileReference(const ExternalFileReference& other) = default;
};

} // namespace OVN::SOUND
