#pragma once
// The typed item handles of a repository: presets, modules, module banks and binary chunk
// items. Plain values; the tree's thread.

#include "sound/container/catalog/Module.h"
#include "sound/container/catalog/ModuleBank.h"
#include "sound/container/catalog/Preset.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/repository/ItemHandle.h"

namespace OVN::SOUND {

class HPreset : public TypedItemHandle<Preset, kKindPreset> {
public:
    using TypedItemHandle::TypedItemHandle;
};

class HModule : public TypedItemHandle<Module, kKindModule> {
public:
    using TypedItemHandle::TypedItemHandle;
};

class HModuleBank : public TypedItemHandle<ModuleBank, kKindModuleBank> {
public:
    using TypedItemHandle::TypedItemHandle;
};

class HBinaryChunkItem : public TypedItemHandle<BinaryChunkItem, kKindBinaryChunkItem> {
public:
    using TypedItemHandle::TypedItemHandle;
};

} // namespace OVN::SOUND
