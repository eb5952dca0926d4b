#pragma once
// One sound container as the rest of the system sees it: a repository root with its tree,
// written to and read from streams and files, loaded in part and on demand, and edited through
// typed handles. Repositories may share a root through its use count. Used by one thread at a
// time.

#include "sound/container/chunk/BinaryChunk.h"
#include "sound/container/core/DeferredItemMap.h"
#include "sound/container/core/Status.h"
#include "sound/container/repository/TypedHandles.h"

#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
class Version;
} // namespace OVN::GP

namespace OVN::SOUND {

class ControllerAssignmentTable;
class ReadContext;
class RepositoryRoot;
class SoundInfo;
class WriteContext;

class ItemAccessor {
public:
    virtual ~ItemAccessor() = default;
};

class Repository : public ItemAccessor {
public:
    // Files up to this size are read into memory whole; larger ones from the file itself.
    static constexpr uint64_t kMaxInMemoryFileSize = 268435456;

    // A new root through the installed factory (the library must be initialised).
    Repository();
    // Shares the other repository's root.
    Repository(const Repository& other);
    Repository& operator=(const Repository&) = delete;
    // Gives back the use of the root; the last user destroys it with its tree.
    ~Repository() override;

    virtual Status write(GP::Stream& stream, WriteContext& context);
    // Writes the whole container first and replaces the file only when that succeeded; the old
    // file stays untouched otherwise. Status 9 when the file cannot be written.
    virtual Status writeFile(const std::u16string& path, WriteContext& context);
    virtual Status writeDefault(GP::Stream& stream);
    virtual Status writeFileDefault(const std::u16string& path);
    virtual Status notSupported();
    // Empties the context's deferred-item map, then reads the tree into the root.
    virtual Status read(GP::Stream& stream, ReadContext& context);
    // Status 9 when the file cannot be opened or read completely.
    virtual Status readFile(const std::u16string& path, ReadContext& context);
    virtual Status readDefault(GP::Stream& stream);
    virtual Status load(const std::u16string& path);
    // Loads skipped payloads of the item (and `levels` levels below) from the stream that the
    // tree was read from; true on success.
    virtual bool loadItem(const HItem& item, GP::Stream& stream, ReadContext& context, uint32_t levels);
    // The same over a copy of the map; the given map is not changed.
    virtual bool loadItemWithMap(const HItem& item, GP::Stream& stream, const DeferredItemMap& map, uint32_t levels);
    virtual bool loadItemFile(const HItem& item, const std::u16string& path, ReadContext& context, uint32_t levels);
    virtual bool loadItemFileWithMap(const HItem& item, const std::u16string& path, const DeferredItemMap& map,
                                     uint32_t levels);

    HItem getRoot() const;
    RepositoryRoot& root() const { return *m_root; }
    uint32_t getChildCount(const HItem& item) const;

    HPreset addPreset(const HItem& parent);
    HModuleBank addModuleBank(const HItem& parent);
    HModule addModule(const HItem& parent);
    HBinaryChunkItem addBinaryChunk(const HItem& parent);

    bool setPresetData(const HPreset& preset, BinaryChunk::Writer writer, bool deferred);
    bool setModuleData(const HModule& module, BinaryChunk::Writer writer, bool deferred);
    bool setBinaryChunkData(const HBinaryChunkItem& item, BinaryChunk::Writer writer, bool deferred);
    bool getPresetData(const HPreset& preset, const BinaryChunk::Reader& reader, bool flag) const;
    bool getModuleData(const HModule& module, const BinaryChunk::Reader& reader) const;
    bool getBinaryChunkData(const HBinaryChunkItem& item, const BinaryChunk::Reader& reader) const;

    void setPresetSoundInfo(const HPreset& preset, const SoundInfo& info);
    SoundInfo* getPresetSoundInfo(const HPreset& preset) const;
    ControllerAssignmentTable* getPresetControllerAssignments(const HPreset& preset) const;
    bool setPresetAuthoringApp(const HPreset& preset, uint32_t applicationId, const GP::Version& version);

    std::string getBankName(const HModuleBank& bank) const;
    bool setBankName(const HModuleBank& bank, const std::string& name);
    std::string getModuleName(const HModule& module) const;
    bool setModuleName(const HModule& module, const std::string& name);
    bool setModuleTypeId(const HModule& module, uint32_t typeId);
    HModule findModuleByName(const HModuleBank& bank, const std::string& name) const;
    HModule moduleAt(const HModuleBank& bank, uint32_t index) const;
    int64_t indexOfModule(const HModuleBank& bank, const HModule& module) const;
    bool moveModule(const HModuleBank& bank, const HModule& module, uint32_t index);
    bool removeModule(const HModuleBank& bank, const HModule& module);

private:
    template <class Handle>
    Handle addChildOfKind(const HItem& parent, uint32_t kind, bool needsLoadedParent);
    SoundInfo* moduleSoundInfo(const HModule& module) const;

    RepositoryRoot* m_root;
};

} // namespace OVN::SOUND
