#pragma once
// The root item of every repository: the version of the container library that wrote it, the
// repository's magic and type numbers, an optional reference to another repository and item,
// and how many repositories share it. Used by one thread at a time.

#include "sound/container/catalog/RetainedBase.h"
#include "sound/container/media/FileReference.h"

namespace OVN::SOUND {

class RepositoryRoot : public RetainedBase {
public:
    static constexpr uint32_t kKind = kKindRepositoryRoot;
    static constexpr uint32_t kFrameVersion = 1;
    // 1.7.14 packed as major << 20 | minor << 12 | patch.
    static constexpr uint32_t kLibraryVersion = 1u << 20 | 7u << 12 | 14u;

    RepositoryRoot() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    // Copies the numbers; the reference, the referenced item and the use count start anew.
    std::unique_ptr<Item> clone() const override;
    void getProperties(PropertyList& list) const override;
    void setProperties(const PropertyList& list) override;
    // Always stamps this library's version; status 8 when the reference cannot be written.
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Status 8 when the reference cannot be read.
    Status read(GP::Stream& stream, ReadContext& context) override;

    uint32_t libraryVersion = kLibraryVersion;
    uint32_t repositoryMagic = 0;
    uint32_t repositoryVersion = 0; // not stored in the frame
    uint32_t repositoryType = 1;
    ItemId referencedItemId;
    FileReference referencedRepository;
    uint32_t useCount = 0; // repositories sharing this root; changed only by them

protected:
    RepositoryRoot(const RepositoryRoot& other);
};

} // namespace OVN::SOUND
