#include "sound/container/RepositoryFactory.h"

#include "sound/container/catalog/Bank.h"
#include "sound/container/catalog/BankContainer.h"
#include "sound/container/catalog/Module.h"
#include "sound/container/catalog/ModuleBank.h"
#include "sound/container/catalog/Preset.h"
#include "sound/container/catalog/PresetContainer.h"
#include "sound/container/catalog/RetainedBase.h"
#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/chunk/PresetChunkItem.h"
#include "sound/container/control/AutomationParameters.h"
#include "sound/container/control/ControllerAssignments.h"
#include "sound/container/core/Item.h"
#include "sound/container/generic/GenericItem.h"
#include "sound/container/info/SoundInfoItem.h"
#include "sound/container/media/AudioSampleItem.h"
#include "sound/container/media/ExternalFileReference.h"
#include "sound/container/media/InternalResourceReferenceItem.h"
#include "sound/container/media/PictureItem.h"
#include "sound/container/structure/AppSpecific.h"
#include "sound/container/structure/RepositoryRoot.h"
#include "sound/container/structure/Resources.h"
#include "sound/container/structure/RetainedSubtreeItem.h"
#include "sound/container/structure/SubtreeItem.h"

namespace OVN::SOUND {

namespace {

template <class T>
std::unique_ptr<Item> makeGeneric(const ItemFrameList& frames)
{
    return std::make_unique<GenericItem<T>>(frames);
}

struct GenericChoice {
    uint32_t kind;
    std::unique_ptr<Item> (*make)(const ItemFrameList&);
};

// Tested in this order, not in the order of derivation: a base kind listed before a subclass
// wins for an item that carries both.
const GenericChoice kGenericChoices[] = {
    {kKindPreset, makeGeneric<Preset>},
    {kKindBank, makeGeneric<Bank>},
    {kKindBankContainer, makeGeneric<BankContainer>},
    {kKindPresetContainer, makeGeneric<PresetContainer>},
    {kKindPresetChunkItem, makeGeneric<PresetChunkItem>},
    {kKindBinaryChunkItem, makeGeneric<BinaryChunkItem>},
    {kKindRetainedBase, makeGeneric<RetainedBase>},
    {kKindSoundInfoItem, makeGeneric<SoundInfoItem>},
    {kKindExternalFileReference, makeGeneric<ExternalFileReference>},
    {kKindResources, makeGeneric<Resources>},
    {kKindInternalResourceReferenceItem, makeGeneric<InternalResourceReferenceItem>},
    {kKindAudioSampleItem, makeGeneric<AudioSampleItem>},
    {kKindPictureItem, makeGeneric<PictureItem>},
    {kKindSubtreeItem, makeGeneric<SubtreeItem>},
    {kKindRetainedSubtreeItem, makeGeneric<RetainedSubtreeItem>},
    {kKindAppSpecific, makeGeneric<AppSpecific>},
    {kKindRepositoryRoot, makeGeneric<RepositoryRoot>},
    {kKindAutomationParameters, makeGeneric<AutomationParameters>},
    {kKindControllerAssignments, makeGeneric<ControllerAssignments>},
    {kKindModule, makeGeneric<Module>},
    {kKindModuleBank, makeGeneric<ModuleBank>},
};

} // namespace

RepositoryFactory& RepositoryFactory::instance()
{
    static RepositoryFactory factory;
    return factory;
}

std::unique_ptr<Item> RepositoryFactory::createItem(uint32_t kind, uint32_t domain)
{
    if (domain != kDomainId)
        return nullptr;
    switch (kind) {
    case kKindItem: return std::make_unique<Item>();
    case kKindBank: return std::make_unique<Bank>();
    case kKindPreset: return std::make_unique<Preset>();
    case kKindBankContainer: return std::make_unique<BankContainer>();
    case kKindPresetContainer: return std::make_unique<PresetContainer>();
    case kKindBinaryChunkItem: return std::make_unique<BinaryChunkItem>();
    case kKindRetainedBase: return std::make_unique<RetainedBase>();
    case kKindSoundInfoItem: return std::make_unique<SoundInfoItem>();
    case kKindPresetChunkItem: return std::make_unique<PresetChunkItem>();
    case kKindExternalFileReference: return std::make_unique<ExternalFileReference>();
    case kKindResources: return std::make_unique<Resources>();
    case kKindAudioSampleItem: return std::make_unique<AudioSampleItem>();
    case kKindInternalResourceReferenceItem: return std::make_unique<InternalResourceReferenceItem>();
    case kKindPictureItem: return std::make_unique<PictureItem>();
    case kKindSubtreeItem: return std::make_unique<SubtreeItem>();
    case kKindRetainedSubtreeItem: return std::make_unique<RetainedSubtreeItem>();
    case kKindAppSpecific: return std::make_unique<AppSpecific>();
    case kKindRepositoryRoot: return std::make_unique<RepositoryRoot>();
    case kKindAutomationParameters: return std::make_unique<AutomationParameters>();
    case kKindControllerAssignments: return std::make_unique<ControllerAssignments>();
    case kKindModule: return std::make_unique<Module>();
    case kKindModuleBank: return std::make_unique<ModuleBank>();
    default: return nullptr;
    }
}

std::unique_ptr<Item> RepositoryFactory::createGenericItem(const ItemFrameList& frames)
{
    for (const GenericChoice& choice : kGenericChoices) {
        for (const ItemFrameInfo& frame : frames)
            if (frame.kindId == choice.kind && frame.domainId == kDomainId)
                return choice.make(frames);
    }
    return makeGeneric<Item>(frames);
}

} // namespace OVN::SOUND
