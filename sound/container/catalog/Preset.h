#pragma once
// A stored rack preset: sound information (key 0), the chunk item inside a retained subtree
// item (key 1), controller assignments (key 2), and an authoring-application stamp. Used by
// one thread at a time.

#include "sound/container/catalog/RetainedBase.h"
#include "sound/container/chunk/BinaryChunk.h"

#include "platform/Version.h"

namespace OVN::SOUND {

class PresetChunkItem;

class Preset : public RetainedBase {
public:
    static constexpr uint32_t kKind = kKindPreset;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kModeWithoutBlock = 2;
    // Whether a set factory flag is stored as set; off for the life of the process.
    static bool factoryFlagWritable;

    // Mode 2, the authoring application of the process, and the three children.
    Preset();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "ovn_factory_flag", "authoring-app", "authoring-app-version", loaded or not.
    void getProperties(PropertyList& list) const override;
    void setProperties(const PropertyList& list) override;
    // Always false: a preset's children come from its constructor and the stream.
    bool addChild(std::unique_ptr<Item>& item) override;
    // Status 8 when the version record could not be written.
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Status 8 when the version record's first word is not 1.
    Status read(GP::Stream& stream, ReadContext& context) override;

    bool setChunkData(BinaryChunk::Writer writer, bool deferred);
    bool getChunkData(const BinaryChunk::Reader& reader) const;
    PresetChunkItem* chunkItem() const;

    void setAuthoringVersion(const GP::Version& version) { m_authoringAppVersion = version; }
    const GP::Version& authoringAppVersion() const { return m_authoringAppVersion; }
    uint32_t authoringAppId() const { return m_authoringAppId; }
    void setAuthoringAppId(uint32_t id) { m_authoringAppId = id; }
    bool factoryFlag() const { return m_factoryFlag; }
    void setFactoryFlag(bool flag) { m_factoryFlag = flag; }

protected:
    Preset(const Preset& other) = default;

private:
    bool m_factoryFlag = false;
    uint32_t m_authoringAppId = 0;
    GP::Version m_authoringAppVersion;
};

} // namespace OVN::SOUND
