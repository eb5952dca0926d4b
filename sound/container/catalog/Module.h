#pragma once
// A stored component preset inside a module bank: sound information (key 0), the binary chunk
// item inside a retained subtree item (key 1), the authoring application and the component's
// type id. Used by one thread at a time.

#include "sound/container/catalog/RetainedBase.h"
#include "sound/container/chunk/BinaryChunk.h"

#include "platform/Version.h"

namespace OVN::SOUND {

class BinaryChunkItem;

class Module : public RetainedBase {
public:
    static constexpr uint32_t kKind = kKindModule;
    static constexpr uint32_t kFrameVersion = 1;

    // Mode 1, the authoring application of the process, type id 0 and the two children.
    Module();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // Status 8 when the version record could not be written.
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Status 8 when the version record's first word is not 1 (the type id is then not read).
    Status read(GP::Stream& stream, ReadContext& context) override;

    bool setChunkData(BinaryChunk::Writer writer, bool deferred);
    bool getChunkData(const BinaryChunk::Reader& reader) const;
    BinaryChunkItem* chunkItem() const;

    uint32_t authoringAppId() const { return m_authoringAppId; }
    const GP::Version& authoringAppVersion() const { return m_authoringAppVersion; }
    uint32_t moduleTypeId() const { return m_moduleTypeId; }
    void setModuleTypeId(uint32_t id) { m_moduleTypeId = id; }

protected:
    Module(const Module& other) = default;

private:
    uint32_t m_authoringAppId = 0;
    GP::Version m_authoringAppVersion;
    uint32_t m_moduleTypeId = 0;
};

} // namespace OVN::SOUND
