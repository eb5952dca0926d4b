#include "engine/control/HostAutomationDatabase.h"

#include "engine/ab/ParameterInfo.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/control/HostAutomationServices.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"
#include "engine/tools/LookupHelpers.h"
#include "platform/IStorage.h"
#include "platform/Stream.h"
#include "platform/xml/XmlValues.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentAudioBase;
using OVN::VLTR::COMP::ParameterBase;

namespace {

std::atomic<HostAutomationDatabase::RootLookup> g_rootLookup{nullptr};

const char* const kElement = "host-automationdb";
const char* const kCountAttribute = "num-parameters";
const char* const kItemElement = "automatable-parameter";
const char* const kUuidAttribute = "uuid";
const char* const kSlotAttribute = "automation-number";

// Reserved first slots.
constexpr int32_t kMacrosFirstSlot = 0;
constexpr int32_t kPresetVolumeFirstSlot = 256;
constexpr int32_t kRackFirstSlot = 257;
constexpr int32_t kTunerFirstSlot = 262;
constexpr int32_t kDizaZuverozFirstSlot = 263;
constexpr int32_t kTapeDeck1FirstSlot = 276;
constexpr int32_t kMetronomeFirstSlot = 288;
constexpr int32_t kTapeDeck2FirstSlot = 293;
constexpr int32_t kSidechainInputFirstSlot = 306;
constexpr int32_t kGlobalFxUnitFirstSlot = 383;
// The preset-volume unit's second parameter jumps from 257 (the rack unit's) to 302.
constexpr int32_t kPresetVolumeSecondSlot = 302;
// The rack unit's sixth parameter would take the tuner's slot: it is recorded beyond the host
// slots instead.
constexpr int32_t kRackOverflowFrom = 262;
constexpr int32_t kBeyondHostSlots = HostAutomationDatabase::slotCount;
constexpr int32_t kLastRackScopeSlot = HostAutomationDatabase::kGlobalFxFirstSlot - 1;

// The fixed units that move to their reserved slot while their static automation is on.
int32_t reservedFirstSlot(int32_t typeId)
{
    switch (typeId) {
    case HostAutomationDatabase::kTunerTypeId: return kTunerFirstSlot;
    case HostAutomationDatabase::kMetronomeTypeId: return kMetronomeFirstSlot;
    case HostAutomationDatabase::kTapeDeck2TypeId: return kTapeDeck2FirstSlot;
    case HostAutomationDatabase::kSidechainInputTypeId: return kSidechainInputFirstSlot;
    case HostAutomationDatabase::kMacrosTypeId: return kMacrosFirstSlot;
    case HostAutomationDatabase::kTapeDeck1TypeId: return kTapeDeck1FirstSlot;
    case HostAutomationDatabase::kDizaZuverozTypeId: return kDizaZuverozFirstSlot;
    case HostAutomationDatabase::kPresetVolumeTypeId: return kPresetVolumeFirstSlot;
    default: return -1;
    }
}

// The order in which the fixed units are switched to static automation and placed again.
constexpr int32_t kFixedUnitOrder[] = {
    HostAutomationDatabase::kMacrosTypeId,       HostAutomationDatabase::kTapeDeck1TypeId,
    HostAutomationDatabase::kTapeDeck2TypeId,    HostAutomationDatabase::kTunerTypeId,
    HostAutomationDatabase::kMetronomeTypeId,    HostAutomationDatabase::kGlobalFxTypeId,
    HostAutomationDatabase::kPresetVolumeTypeId, HostAutomationDatabase::kRackTypeId,
    HostAutomationDatabase::kSidechainInputTypeId, HostAutomationDatabase::kDizaZuverozTypeId,
};

template <class Visit>
void forEachUnit(const ComponentContainer& container, Visit&& visit)
{
    for (Component* unit = container.first(); unit != nullptr; unit = unit->next()) {
        visit(unit);
        if (const auto* inner = dynamic_cast<const ComponentContainer*>(unit))
            forEachUnit(*inner, visit);
    }
}

bool inScope(AutomationScope scope, int32_t firstSlot)
{
    switch (scope) {
    case AutomationScope::Rack: return firstSlot < HostAutomationDatabase::kGlobalFxFirstSlot;
    case AutomationScope::GlobalFx: return firstSlot >= HostAutomationDatabase::kGlobalFxFirstSlot;
    default: return true;
    }
}

int32_t automatableCount(const ComponentAudioBase& binding)
{
    int32_t n = 0;
    for (const auto& parameter : binding.parameters())
        if (parameter->hasFlag(ParameterBase::automatable))
            ++n;
    return n;
}

// Units in the rack's top level or in the global-effects container take part.
bool takesPart(const Component& unit)
{
    return !unit.isInsideContainer() || unit.isInsideGlobalFx();
}

int32_t clampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

HostAutomationDatabase::HostAutomationDatabase() = default;
HostAutomationDatabase::~HostAutomationDatabase() = default;

void HostAutomationDatabase::setServices(HostAutomationServices* services)
{
    m_services.store(services, std::memory_order_release);
}

HostAutomationDatabase::UuidKey HostAutomationDatabase::keyOf(const Guid& uuid)
{
    // Memory order of the stored form: the three numbers little-endian, then the 8 bytes.
    UuidKey key{};
    for (int i = 0; i < 4; ++i)
        key[i] = static_cast<uint8_t>(uuid.data1 >> (8 * i));
    key[4] = static_cast<uint8_t>(uuid.data2);
    key[5] = static_cast<uint8_t>(uuid.data2 >> 8);
    key[6] = static_cast<uint8_t>(uuid.data3);
    key[7] = static_cast<uint8_t>(uuid.data3 >> 8);
    std::copy(std::begin(uuid.data4), std::end(uuid.data4), key.begin() + 8);
    return key;
}

// ---- assignment ----

void HostAutomationDatabase::assignSlots(ComponentAudioBase* binding, int32_t firstSlot)
{
    if (binding == nullptr || binding->owner() == nullptr)
        return;
    Component* unit = binding->owner();
    std::lock_guard lock(m_mapMutex);
    m_nextSlot = 0;
    const int32_t type = unit->typeId();
    if (type == kRackTypeId)
        firstSlot = kRackFirstSlot;
    else if (type == kGlobalFxTypeId)
        firstSlot = kGlobalFxUnitFirstSlot;
    const int32_t reserved = reservedFirstSlot(type);
    if (binding->staticAutomation() && reserved >= 0) {
        if (firstSlot < 0)
            firstSlot = reserved;
        else
            binding->setStaticAutomation(false, false); // an explicit (stored) slot wins
    }

    const UuidKey key = keyOf(unit->uuid());
    if (auto placed = m_components.find(key); placed != m_components.end() && !placed->second.empty())
        return;

    m_nextSlot = firstSlot >= 0 ? firstSlot : freeRunStart(binding);
    const bool inGlobalFx = unit->isInsideGlobalFx();
    const char* typeName = unit->typeName();
    for (const auto& owned : binding->parameters()) {
        ParameterBase* parameter = owned.get();
        if (!parameter->hasFlag(ParameterBase::automatable))
            continue;
        int32_t slot = m_nextSlot;
        if (m_nextSlot < INT32_MAX)
            ++m_nextSlot;
        if (slot >= slotCount)
            continue;
        if (type == kPresetVolumeTypeId && slot == kRackFirstSlot) {
            slot = kPresetVolumeSecondSlot;
            m_nextSlot = kPresetVolumeSecondSlot + 1;
        } else if (type == kRackTypeId && slot == kRackOverflowFrom) {
            slot = kBeyondHostSlots;
            m_nextSlot = kBeyondHostSlots + 1;
        }
        const bool fits = (inGlobalFx && slot >= kGlobalFxFirstSlot && slot < slotCount) ||
                          (!inGlobalFx && slot <= kLastRackScopeSlot && type != kRackTypeId) ||
                          (type == kRackTypeId && (slot < kRackOverflowFrom || slot == kBeyondHostSlots));
        if (!fits || !claimSlot(parameter, slot))
            continue;

        AutomatableParameter record;
        record.typeName = typeName != nullptr ? typeName : "";
        record.name = parameter->name();
        record.parameterId = parameter->shortId();
        record.slot = slot;
        record.valueToText = parameter->displayFormatter();
        record.key = static_cast<uint32_t>(parameter->numericKey());
        record.description.kind = 0;
        record.description.automatable = false;
        record.description.minimum = 0.0f;
        record.description.maximum = 1.0f;
        record.description.defaultValue = 0.5f;
        record.description.stepCount = 0;
        binding->describeParameter(record.description, *parameter);
        RecordList& list = m_components[key];
        list.push_back(std::move(record));
        m_slotIndex[static_cast<uint32_t>(slot)] = &list.back();
    }
}

int32_t HostAutomationDatabase::freeRunStart(ComponentAudioBase* binding)
{
    std::lock_guard lock(m_mapMutex);
    const Component* unit = binding->owner();
    int64_t base = unit->isRackMacrosUnit() ? 0 : kFirstFreeSlot;
    if (unit->isInsideGlobalFx())
        base = kGlobalFxFirstSlot;
    const int64_t n = automatableCount(*binding);
    int64_t start = base;
    for (auto it = m_slotIndex.lower_bound(static_cast<uint32_t>(base)); it != m_slotIndex.end(); ++it) {
        if (int64_t(it->first) >= start + n)
            break;
        start = int64_t(it->first) + 1;
    }
    return clampToInt32(start);
}

bool HostAutomationDatabase::claimSlot(ParameterBase* parameter, int32_t slot)
{
    std::lock_guard lock(m_mapMutex);
    for (auto unit = m_components.begin(); unit != m_components.end(); ++unit) {
        RecordList& list = unit->second;
        for (auto record = list.begin(); record != list.end(); ++record) {
            if (record->slot != slot)
                continue;
            const auto indexed = m_slotIndex.find(static_cast<uint32_t>(slot));
            if (indexed == m_slotIndex.end())
                return false;
            // A parameter with an earlier key takes the slot from one with a later key.
            if (record->key <= static_cast<uint32_t>(parameter->numericKey()))
                return false;
            m_slotIndex.erase(indexed);
            list.erase(record);
            if (list.empty())
                m_components.erase(unit);
            return true;
        }
    }
    return true;
}

std::map<HostAutomationDatabase::UuidKey, HostAutomationDatabase::RecordList>::iterator
HostAutomationDatabase::eraseUnitRecords(std::map<UuidKey, RecordList>::iterator unit)
{
    for (const AutomatableParameter& record : unit->second) {
        const auto indexed = m_slotIndex.find(static_cast<uint32_t>(record.slot));
        if (indexed != m_slotIndex.end() && indexed->second == &record)
            m_slotIndex.erase(indexed);
    }
    return m_components.erase(unit);
}

void HostAutomationDatabase::addComponent(ComponentAudioBase* binding)
{
    assignSlots(binding, -1);
    HostAutomationServices* host = services();
    if (host != nullptr && !host->isRackReading())
        notifyHost();
}

void HostAutomationDatabase::removeComponent(ComponentAudioBase* binding)
{
    if (binding == nullptr || binding->owner() == nullptr)
        return;
    {
        std::lock_guard lock(m_mapMutex);
        const auto unit = m_components.find(keyOf(binding->owner()->uuid()));
        if (unit != m_components.end())
            eraseUnitRecords(unit);
    }
    // The slots keep the parameters until the next rebuild, but a unit that left must not
    // report to a slot that another unit may take before it comes back.
    for (const auto& parameter : binding->parameters())
        parameter->setHostIndex(-1);
    HostAutomationServices* host = services();
    if (host != nullptr && !host->isRackReading())
        notifyHost();
}

void HostAutomationDatabase::clearSlots()
{
    {
        std::lock_guard lock(m_slotMutex);
        for (auto& slot : m_slots)
            slot.store(nullptr, std::memory_order_release);
    }
    markSoundModified();
}

void HostAutomationDatabase::bindComponent(Component* unit)
{
    if (unit == nullptr || unit->audio() == nullptr)
        return;
    std::lock_guard lock(m_mapMutex);
    const auto records = m_components.find(keyOf(unit->uuid()));
    if (records == m_components.end())
        return;
    for (const AutomatableParameter& record : records->second) {
        ParameterBase* parameter = unit->audio()->findParameter(record.parameterId);
        if (parameter == nullptr || record.slot < 0 || record.slot >= slotCount)
            continue;
        std::lock_guard slotLock(m_slotMutex);
        std::atomic<ParameterBase*>& entry = m_slots[static_cast<size_t>(record.slot)];
        if (entry.load(std::memory_order_acquire) != nullptr)
            continue; // the first binding wins
        parameter->setHostIndex(record.slot);
        entry.store(parameter, std::memory_order_release);
    }
}

void HostAutomationDatabase::rebuild()
{
    Database* root = database();
    SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    if (sound == nullptr)
        return;
    clearSlots();
    forEachUnit(sound->rack(), [this](Component* unit) { bindComponent(unit); });
    dropStaleHostSlots();
}

void HostAutomationDatabase::dropStaleHostSlots()
{
    // A unit that lost its records (automation switched off, slot taken by an earlier key,
    // a new stored assignment) would otherwise keep reporting its changes and gestures to a
    // host slot that now answers for another parameter, or for none.
    SoundDatabase* sound = database()->soundDatabase();
    forEachUnit(sound->rack(), [this](Component* unit) {
        if (unit->audio() == nullptr)
            return;
        for (const auto& parameter : unit->audio()->parameters()) {
            const int32_t slot = parameter->hostIndex();
            if (slot < 0)
                continue;
            if (slot >= slotCount ||
                m_slots[static_cast<size_t>(slot)].load(std::memory_order_acquire) != parameter.get())
                parameter->setHostIndex(-1);
        }
    });
}

void HostAutomationDatabase::clearScope(AutomationScope scope)
{
    std::lock_guard lock(m_mapMutex);
    if (scope == AutomationScope::All) {
        m_slotIndex.clear();
        m_components.clear();
        m_nextSlot = 0;
    } else {
        const bool global = scope == AutomationScope::GlobalFx;
        for (auto it = m_slotIndex.begin(); it != m_slotIndex.end();) {
            const bool high = it->first >= uint32_t(kGlobalFxFirstSlot);
            it = high == global ? m_slotIndex.erase(it) : std::next(it);
        }
        for (auto it = m_components.begin(); it != m_components.end();) {
            const bool matches = !it->second.empty() && inScope(scope, it->second.front().slot);
            it = matches ? eraseUnitRecords(it) : std::next(it);
        }
    }
    if (scope != AutomationScope::GlobalFx)
        enableStaticAutomationOfFixedUnits();
}

void HostAutomationDatabase::reassignScope(AutomationScope scope)
{
    Database* root = database();
    SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    if (sound == nullptr)
        return;
    clearScope(scope);
    forEachUnit(sound->rack(), [this, scope](Component* unit) {
        ComponentAudioBase* binding = unit->audio();
        if (binding == nullptr || !binding->enableAutomation() || !takesPart(*unit))
            return;
        const bool global = unit->isInsideGlobalFx();
        if (scope == AutomationScope::All || (scope == AutomationScope::Rack && !global) ||
            (scope == AutomationScope::GlobalFx && global))
            assignSlots(binding, -1);
    });
    rebuild();
}

void HostAutomationDatabase::reassignScopeAndNotify(AutomationScope scope)
{
    reassignScope(scope);
    notifyHost();
    markSoundModified();
}

// ---- host side ----

void HostAutomationDatabase::slotName(int32_t slot, int32_t maxLength, std::string& out)
{
    char text[16];
    std::snprintf(text, sizeof text, "P%03d", slot + 1);
    out = text;
    if (maxLength < 0)
        maxLength = 0;
    if (out.size() > static_cast<size_t>(maxLength))
        out.resize(static_cast<size_t>(maxLength));
}

void HostAutomationDatabase::parameterInfo(int32_t slot, OVN::AB::ParameterInfo& info)
{
    const int32_t maxLength = info.requestedNameLength;
    AutomatableParameter record;
    if (recordForSlot(slot, record)) {
        const ParameterDescription& d = record.description;
        info.unit = d.label;
        info.descriptor.valueKind = static_cast<uint32_t>(d.kind);
        info.descriptor.automatable = d.automatable;
        info.descriptor.minimum = d.minimum;
        info.descriptor.maximum = d.maximum;
        info.descriptor.defaultValue = d.defaultValue;
        // The numeric block: step count, orientation, toggle flag, last word.
        info.descriptor.flags = static_cast<uint32_t>(d.stepCount);
        info.descriptor.extra = 0;
        info.descriptor.extraFlags = 0;
        info.descriptor.extraIndex = -1;
    }
    if (maxLength > 0)
        slotName(slot, maxLength, info.name);
    else
        info.name.clear();
    info.requestedNameLength = maxLength;
    info.descriptor.automatable = true;
}

bool HostAutomationDatabase::valueToText(int32_t slot, double value, std::string& out)
{
    if (database() == nullptr || boundParameter(slot) == nullptr) {
        out = "unused";
        return false;
    }
    std::unique_lock lock(m_mapMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const auto indexed = m_slotIndex.find(static_cast<uint32_t>(slot));
    if (indexed == m_slotIndex.end() || indexed->second->valueToText == nullptr)
        return false;
    const AutomatableParameter& record = *indexed->second;
    ParameterBase* parameter = boundParameter(record.slot);
    record.valueToText(static_cast<float>(value), out, parameter != nullptr ? parameter->owner() : nullptr);
    return true;
}

double HostAutomationDatabase::getValue(int32_t slot)
{
    if (database() == nullptr)
        return 0.0;
    ParameterBase* parameter = boundParameter(slot);
    return parameter != nullptr ? double(parameter->getNormalizedValue()) : 0.0;
}

void HostAutomationDatabase::setValueFromHost(int32_t slot, double value)
{
    HostAutomationServices* host = services();
    if (host == nullptr || !host->isInitialized())
        return;
    host->dispatchAutomationEvent(slot, static_cast<float>(value));
    markSoundModified();
}

ParameterBase* HostAutomationDatabase::parameterForSlot(int32_t slot)
{
    if (slot < 0)
        return nullptr;
    std::unique_lock lock(m_mapMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return nullptr;
    const auto indexed = m_slotIndex.find(static_cast<uint32_t>(slot));
    if (indexed == m_slotIndex.end())
        return nullptr;
    return boundParameter(indexed->second->slot);
}

bool HostAutomationDatabase::recordForSlot(int32_t slot, AutomatableParameter& record)
{
    if (slot < 0)
        return false;
    std::unique_lock lock(m_mapMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const auto indexed = m_slotIndex.find(static_cast<uint32_t>(slot));
    if (indexed == m_slotIndex.end())
        return false;
    record = *indexed->second;
    return true;
}

// ---- slot table ----

ParameterBase* HostAutomationDatabase::boundParameter(int32_t slot) const
{
    if (slot < 0 || slot >= slotCount)
        return nullptr;
    return m_slots[static_cast<size_t>(slot)].load(std::memory_order_acquire);
}

bool HostAutomationDatabase::applyHostValue(int32_t slot, float value)
{
    ParameterBase* parameter = boundParameter(slot);
    if (parameter == nullptr)
        return false;
    parameter->addFlags(ParameterBase::no_host_report);
    parameter->setNormalizedValue(value);
    parameter->clearFlags(ParameterBase::no_host_report);
    return true;
}

void HostAutomationDatabase::unbindParameter(ParameterBase* parameter)
{
    if (parameter == nullptr)
        return;
    std::lock_guard lock(m_slotMutex);
    for (auto& entry : m_slots) {
        ParameterBase* expected = parameter;
        entry.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    parameter->setHostIndex(-1);
}

// ---- rack side ----

void HostAutomationDatabase::parameterChanged(ParameterBase* parameter)
{
    if (parameter == nullptr)
        return;
    Database* root = database();
    if (root != nullptr && parameter->hasFlag(ParameterBase::auto_save)) {
        bool modifies = true;
        // Most changes of the fixed units are settings of the session, not of the sound.
        const auto* unit = dynamic_cast<const Component*>(parameter->owner());
        if (unit != nullptr && unit->isFix()) {
            const int32_t type = unit->typeId();
            modifies = (type == kPresetVolumeTypeId && parameter->shortId() != "LV") ||
                       (type == kMetronomeTypeId && parameter->shortId() == "Tmp") ||
                       type == kSidechainInputTypeId;
        }
        if (modifies)
            markSoundModified();
    }
    const int32_t slot = parameter->hostIndex();
    if (slot < 0 || slot >= slotCount || root == nullptr || !instrumentInitialized())
        return;
    HostAutomationServices* host = services();
    const float value = parameter->getNormalizedValue();
    const int32_t kind = callingThreadKind();
    const bool binary = parameter->hasFlag(ParameterBase::binary);
    if (binary)
        host->touchParameter(slot, kind);
    host->reportParameterValue(slot, value, kind);
    if (binary)
        host->releaseParameter(slot, kind);
}

void HostAutomationDatabase::beginParameterEdit(ParameterBase* parameter)
{
    if (parameter == nullptr || parameter->hasFlag(ParameterBase::binary))
        return;
    const int32_t slot = parameter->hostIndex();
    if (slot < 0 || slot >= slotCount || !instrumentInitialized())
        return;
    services()->touchParameter(slot, callingThreadKind());
}

void HostAutomationDatabase::endParameterEdit(ParameterBase* parameter)
{
    if (parameter == nullptr || parameter->hasFlag(ParameterBase::binary))
        return;
    const int32_t slot = parameter->hostIndex();
    if (slot < 0 || slot >= slotCount || !instrumentInitialized())
        return;
    services()->releaseParameter(slot, callingThreadKind());
}

void HostAutomationDatabase::sendParameterToHost(int32_t slot, float value)
{
    HostAutomationServices* host = services();
    if (host == nullptr || slot < 0 || slot >= slotCount)
        return;
    host->reportParameterValue(slot, value, callingThreadKind());
}

int32_t HostAutomationDatabase::callingThreadKind() const
{
    const HostAutomationServices* host = services();
    if (host == nullptr)
        return kThreadOther;
    const std::thread::id self = std::this_thread::get_id();
    if (self == host->editorThreadId())
        return kThreadEditor;
    if (self == host->audioThreadId())
        return kThreadAudio;
    if (self == host->eventThreadId())
        return kThreadEvent;
    return kThreadOther;
}

// ---- persistence ----

void HostAutomationDatabase::writeXml(OVN::XML::Node parent, AutomationScope scope)
{
    std::lock_guard lock(m_mapMutex);
    OVN::XML::Node element;
    parent.appendChild(kElement, nullptr, &element);
    uint32_t units = 0;
    for (const auto& [key, list] : m_components)
        if (!list.empty())
            ++units;
    std::string text;
    OVN::XML::assignUInt(text, units);
    element.setAttribute(kCountAttribute, text);
    for (const auto& [key, list] : m_components) {
        if (list.empty() || !inScope(scope, list.front().slot))
            continue;
        OVN::XML::Node item;
        element.appendChild(kItemElement, nullptr, &item);
        OVN::XML::assignBase64(text, key.data(), static_cast<uint32_t>(key.size()));
        item.setAttribute(kUuidAttribute, text);
        OVN::XML::assignInt(text, list.front().slot);
        item.setAttribute(kSlotAttribute, text);
    }
}

void HostAutomationDatabase::readXml(OVN::XML::Node node, AutomationScope scope)
{
    OVN::XML::Node element;
    std::string text;
    if (!OVN::GP::XML::findChildElement(kElement, node, element) || !element.getAttribute(kCountAttribute, text))
        return;
    clearScope(scope);

    struct Stored {
        Component* unit; // null when the uuid names no unit of the rack
        int32_t slot;
    };
    std::vector<Stored> stored;
    bool shiftLegacy = false;
    OVN::XML::Node item = element;
    for (bool more = item.toFirstChildElement(); more; more = item.toNextElement()) {
        if (!item.hasName(kItemElement))
            continue;
        Component* unit = nullptr;
        if (item.getAttribute(kUuidAttribute, text)) {
            uint8_t decoded[kUuidTextBufferSize] = {};
            Guid uuid;
            if (OVN::XML::decodeBase64(text, decoded, sizeof decoded) && readUuidBytes(uuid, decoded, text.size()))
                unit = findUnit(uuid);
        }
        int32_t slot = -1;
        if (item.getAttribute(kSlotAttribute, text)) {
            slot = OVN::XML::toInt(text);
            // The older layout numbered rack units from 0; the macros unit now owns 0-15.
            if (slot < kFirstFreeSlot && (unit == nullptr || !unit->isRackMacrosUnit()))
                shiftLegacy = true;
        }
        stored.push_back({unit, slot});
    }

    for (const Stored& entry : stored) {
        if (entry.unit == nullptr || entry.unit->audio() == nullptr || !takesPart(*entry.unit))
            continue;
        const int32_t slot = clampToInt32(int64_t(entry.slot) + (shiftLegacy ? kFirstFreeSlot : 0));
        if (scope == AutomationScope::Rack && slot >= kGlobalFxFirstSlot)
            continue;
        if (scope == AutomationScope::GlobalFx && slot < kGlobalFxFirstSlot)
            continue;
        assignSlots(entry.unit->audio(), slot);
    }
    if (scope != AutomationScope::GlobalFx)
        placeStaticFixedUnits();
    rebuild();
}

void HostAutomationDatabase::readBinary(OVN::GP::Stream& stream)
{
    clearScope(AutomationScope::Rack);
    {
        ChunkBlockRead block(stream);
        uint32_t count = 0;
        block.read(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Every item needs bytes inside the block and a field still to read.
            OVN::GP::IStorage* storage = stream.storage();
            if (!block.isValid() || block.count() <= 0 || storage == nullptr ||
                storage->tell() >= int64_t(block.endPosition()))
                break;
            Guid uuid;
            if (!readUuidBlock(stream, uuid))
                break;
            const int32_t fieldsBefore = block.count();
            uint32_t slot = 0;
            block.read(slot);
            if (block.count() == fieldsBefore || !block.isValid())
                break;
            Component* unit = findUnit(uuid);
            if (unit != nullptr && unit->audio() != nullptr)
                assignSlots(unit->audio(), static_cast<int32_t>(std::min<uint32_t>(slot, INT32_MAX)));
        }
    } // the block's end
    rebuild();
}

// ---- helpers ----

void HostAutomationDatabase::notifyHost()
{
    if (HostAutomationServices* host = services())
        host->notifyHostParametersChanged(-1, -1);
}

void HostAutomationDatabase::markSoundModified()
{
    Database* root = database();
    if (SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr)
        sound->markModified();
}

bool HostAutomationDatabase::instrumentInitialized() const
{
    const HostAutomationServices* host = services();
    return host != nullptr && host->isInitialized();
}

Component* HostAutomationDatabase::fixedUnit(int32_t typeId) const
{
    Database* root = database();
    SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    if (sound == nullptr)
        return nullptr;
    Rack& rack = sound->rack();
    if (typeId == kRackTypeId && rack.inOutUnit() != nullptr)
        return rack.inOutUnit();
    if (typeId == kGlobalFxTypeId && rack.globalFxUnit() != nullptr)
        return rack.globalFxUnit();
    for (Component* unit = rack.first(); unit != nullptr; unit = unit->next())
        if (unit->typeId() == typeId)
            return unit;
    return nullptr;
}

Component* HostAutomationDatabase::findUnit(const Guid& uuid) const
{
    Database* root = database();
    SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    if (sound == nullptr)
        return nullptr;
    Component* found = nullptr;
    forEachUnit(sound->rack(), [&found, &uuid](Component* unit) {
        if (found == nullptr && unit->uuid() == uuid)
            found = unit;
    });
    return found;
}

void HostAutomationDatabase::enableStaticAutomationOfFixedUnits()
{
    for (int32_t type : kFixedUnitOrder)
        if (Component* unit = fixedUnit(type); unit != nullptr && unit->audio() != nullptr)
            unit->audio()->setStaticAutomation(true, false);
}

void HostAutomationDatabase::placeStaticFixedUnits()
{
    for (int32_t type : kFixedUnitOrder)
        if (Component* unit = fixedUnit(type); unit != nullptr && unit->audio() != nullptr &&
                                               unit->audio()->staticAutomation())
            assignSlots(unit->audio(), -1);
}

// ---- root lookup ----

HostAutomationDatabase* HostAutomationDatabase::forRoot(Database* root)
{
    const RootLookup lookup = g_rootLookup.load(std::memory_order_acquire);
    if (root == nullptr || lookup == nullptr)
        return nullptr;
    return lookup(root);
}

void HostAutomationDatabase::setRootLookup(RootLookup lookup)
{
    g_rootLookup.store(lookup, std::memory_order_release);
}

} // namespace OVN::VLTR::DB
