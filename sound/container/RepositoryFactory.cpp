#include "sound/container/RepositoryFactory.h"

#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/chunk/PresetChunkItem.h"
#include "sound/container/control/AutomationParameters.h"
#include "sound/container/control/ControllerAssignments.h"
#include "sound/container/core/Item.h"
#include "sound/container/info/SoundInfoItem.h"
#include "sound/container/generic/GenericItem.h"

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
    {kKindPresetChunkItem, makeGeneric<PresetChunkItem>},
    {kKindBinaryChunkItem, makeGeneric<BinaryChunkItem>},
    {kKindSoundInfoItem, makeGeneric<SoundInfoItem>},
    {kKindAutomationParameters, makeGeneric<AutomationParameters>},
    {kKindControllerAssignments, makeGeneric<ControllerAssignments>},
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
    case kKindItem:
        return std::make_unique<Item>();
    case kKindBinaryChunkItem:
        return std::make_unique<BinaryChunkItem>();
    case kKindPresetChunkItem:
        return std::make_unique<PresetChunkItem>();
    case kKindSoundInfoItem:
        return std::make_unique<SoundInfoItem>();
    case kKindAutomationParameters:
        return std::make_unique<AutomationParameters>();
    case kKindControllerAssignments:
        return std::make_unique<ControllerAssignments>();
    default:
        return nullptr;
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
