#pragma once
// Numbers of the container format shared by every item class: the domain id, the record
// magic and the kind ids of the known classes. Constants only.

#include <cstdint>

namespace OVN::SOUND {

// "DSVO" in little-endian byte order: the domain of every item class of this system.
inline constexpr uint32_t kDomainId = 0x4F565344;
// "hsvo" in little-endian byte order: the magic of every item record.
inline constexpr uint32_t kItemMagic = 0x6F767368;

enum ItemKind : uint32_t {
    kKindItem = 1,
    kKindBank = 100,
    kKindPreset = 101,
    kKindBankContainer = 102,
    kKindPresetContainer = 103,
    kKindBinaryChunkItem = 104,
    kKindRetainedBase = 106,
    kKindSoundInfoItem = 108,
    kKindPresetChunkItem = 109,
    kKindExternalFileReference = 110,
    kKindResources = 111,
    kKindAudioSampleItem = 112,
    kKindInternalResourceReferenceItem = 113,
    kKindPictureItem = 114,
    kKindSubtreeItem = 115,
    kKindRetainedSubtreeItem = 116,
    kKindAppSpecific = 117,
    kKindRepositoryRoot = 118,
    kKindAutomationParameters = 120,
    kKindControllerAssignments = 121,
    kKindModule = 122,
    kKindModuleBank = 123,
};

// u64 length, domain id, kind id and version at the start of every class frame.
inline constexpr uint64_t kFrameHeaderSize = 20;

// Deepest item nesting a reader accepts; anything deeper is refused as damaged, so that a
// crafted file cannot exhaust the stack.
inline constexpr uint32_t kMaxNestingDepth = 256;

} // namespace OVN::SOUND
