#include "engine/comp/Component.h"

#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/ComponentPreset.h"
#include "engine/comp/ComponentUI.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/dsp/EffectBase.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/persistence/UuidBlock.h"
#include "platform/MemoryStream.h"
#include "platform/Uuid.h"
#include "platform/xml/Document.h"
#include "platform/xml/Node.h"
#include "platform/xml/XmlValues.h"
#include "engine/tools/LookupHelpers.h"

#include <stdexcept>

namespace OVN::VLTR::COMP {

using OVN::VLTR::DB::ChunkBlockRead;
using OVN::VLTR::DB::ChunkBlockWrite;

namespace {

constexpr std::string_view kPowerId = "Pwr";
constexpr std::string_view kStereoId = "CASSt";
constexpr int32_t kUnitBlockVersion = 4;
// Since this version the block ends with the identifier block.
constexpr int32_t kFirstVersionWithUuid = 2;
// This version stored the preset name as UTF-16 units.
constexpr int32_t kVersionUtf16Name = 3;
constexpr int32_t kExtraChunkVersion = 1;

OVN::XML::Node findChild(OVN::XML::Node parent, const char* name)
{
    OVN::XML::Node found;
    return OVN::GP::XML::findChildElement(name, parent, found) ? found : OVN::XML::Node{};
}

std::string decimal(int32_t value)
{
    std::string text;
    OVN::XML::assignInt(text, value);
    return text;
}

// The identifier text: base64 of the 16 bytes, integers little-endian.
std::string uuidText(const Guid& uuid)
{
    uint8_t bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(uuid.data1 >> (8 * i));
    bytes[4] = static_cast<uint8_t>(uuid.data2);
    bytes[5] = static_cast<uint8_t>(uuid.data2 >> 8);
    bytes[6] = static_cast<uint8_t>(uuid.data3);
    bytes[7] = static_cast<uint8_t>(uuid.data3 >> 8);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = uuid.data4[i];
    std::string text;
    OVN::XML::assignBase64(text, bytes, sizeof bytes);
    return text;
}

Guid freshUuid()
{
    OVN::GP::Uuid random;
    random.generateRandom();
    const auto& b = random.bytes();
    Guid uuid;
    uuid.data1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    uuid.data2 = static_cast<uint16_t>(b[4] | b[5] << 8);
    uuid.data3 = static_cast<uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i)
        uuid.data4[i] = b[8 + i];
    return uuid;
}

} // namespace

Component::Component() : m_uuid(freshUuid()) {}

Component::~Component()
{
    m_ui.reset();
    if (m_audio && m_audio->isActive())
        m_audio->deactivate();
    m_audio.reset();
}

// ---- life cycle and ownership ----

void Component::createAudioObject()
{
    m_audio.reset(createAudio());
    if (!m_audio)
        return;
    m_audio->setOwner(this);
    adopt(m_audio.get());
}

void Component::attachToRack(OVN::VLTR::DB::Rack* rack)
{
    m_rack = rack;
    if (m_parentContainer == nullptr)
        m_parentContainer = rack != nullptr ? rack->ownContainer() : nullptr;
}

void Component::setParentContainer(OVN::VLTR::DB::ComponentContainer* container)
{
    if (container != m_parentContainer)
        m_parentContainer = container;
}

ComponentUI* Component::ui()
{
    if (!m_ui)
        m_ui.reset(createUI());
    return m_ui.get();
}

void Component::activate()
{
    if (!m_audio)
        throw std::logic_error("a unit is activated without audio binding");
    m_audio->activate();
    m_active = true;
}

void Component::deactivate()
{
    m_active = false;
    if (m_audio && m_audio->isActive())
        m_audio->deactivate();
}

// ---- identity and place ----

const char* Component::typeName() const
{
    if (m_database == nullptr)
        return nullptr;
    OVN::VLTR::DB::ComponentsDatabase* components = m_database->componentsDatabase();
    return components != nullptr ? components->componentName(typeId()) : nullptr;
}

Component* Component::previousUnit(bool processingOnly) const
{
    for (Component* unit = previous(); unit != nullptr; unit = unit->previous()) {
        if (!processingOnly)
            return unit;
        if (unit->hasAudio() && unit->audio()->processFunction() != nullptr)
            return unit;
    }
    return nullptr;
}

bool Component::isInsideContainer() const
{
    return m_parentContainer != (m_rack != nullptr ? m_rack->ownContainer() : nullptr);
}

bool Component::isInsideGlobalFx() const
{
    return m_rack != nullptr && m_parentContainer != nullptr && m_parentContainer == m_rack->globalFxContainer();
}

Component* Component::containerUnit() const
{
    if (m_parentContainer == nullptr || !m_parentContainer->isUnitContainer())
        return nullptr;
    return dynamic_cast<Component*>(m_parentContainer);
}

void* Component::parameterEffect()
{
    return m_audio ? m_audio->effect() : nullptr;
}

bool Component::isInDocumentRack() const
{
    return m_rack != nullptr;
}

bool Component::isRackMacrosUnit() const
{
    return m_rack != nullptr && typeId() == ComponentAudioBase::kMacrosTypeId;
}

void Component::onParameterChanged(ParameterBase* parameter)
{
    if (m_audio)
        m_audio->onParameterChanged(parameter);
}

// ---- presets and views ----

void Component::setPresetInfo(std::string name, std::string bank, uint32_t kind)
{
    m_presetName = std::move(name);
    m_presetBankName = std::move(bank);
    m_presetKind = kind;
}

void Component::markSoundModified() const
{
    OVN::VLTR::DB::SoundDatabase* sound = m_database != nullptr ? m_database->soundDatabase() : nullptr;
    if (sound != nullptr)
        sound->markModified();
}

void Component::setViewMode(int32_t mode)
{
    if (mode == kViewAutomatic) {
        if (m_viewMode != kViewAutomatic)
            return;
        if (hasMidUI()) {
            m_viewMode = m_storedViewMode = kViewMid;
            return;
        }
        if (hasBigUI()) {
            m_viewMode = m_storedViewMode = kViewBig;
            return;
        }
        if (!hasSmallUI())
            return;
        mode = kViewSmall;
    }
    m_viewMode = mode;
    m_storedViewMode = hasMidUI() ? kViewMid : hasBigUI() ? kViewBig : kViewAutomatic;
}

void Component::switchViewMode(int32_t mode, bool remember)
{
    if (mode != m_viewMode && !isFix())
        markSoundModified();
    if (remember && m_viewMode != kViewSmall)
        m_storedViewMode = m_viewMode;
    m_viewMode = mode;
}

void Component::restoreViewMode()
{
    if (m_storedViewMode != m_viewMode && !isFix())
        markSoundModified();
    m_viewMode = m_storedViewMode;
}

int32_t Component::acceptedStoredViewMode(int32_t mode)
{
    return mode == kViewMid || mode == kViewBig ? mode : kViewMid;
}

void Component::showViewMode()
{
    if (m_ui)
        m_ui->setViewMode(m_viewMode);
}

// ---- power ----

bool Component::powerParameterOn(bool fallback) const
{
    ParameterBase* power = m_audio ? m_audio->findParameter(kPowerId) : nullptr;
    if (power == nullptr)
        return fallback;
    bool on = fallback;
    power->getValue(on);
    return on;
}

void Component::switchOff(bool fade)
{
    if (m_audio)
        m_audio->switchOff(fade);
}

void Component::switchOn(bool fade)
{
    if (m_audio)
        m_audio->switchOn(fade);
}

void Component::suspend()
{
    if (!m_audio)
        return;
    m_audio->setPreviousSuspended(m_audio->isSuspended());
    m_audio->setSuspended(true);
    OVN::DSP::EffectBase* effect = m_audio->effectBase();
    if (effect != nullptr && effect->isRunning())
        m_audio->switchOff(false);
}

void Component::resume()
{
    if (!m_audio)
        return;
    m_audio->setPreviousSuspended(m_audio->isSuspended());
    m_audio->setSuspended(false);
    OVN::DSP::EffectBase* effect = m_audio->effectBase();
    if (effect == nullptr || !effect->isRunning())
        m_audio->switchOn(false);
}

bool Component::isSwitchedOff() const
{
    if (!m_audio)
        return false;
    OVN::DSP::EffectBase* effect = m_audio->effectBase();
    return effect == nullptr || !effect->isRunning();
}

bool Component::isSuspended() const
{
    return m_audio && m_audio->isSuspended();
}

void Component::syncPowerWithContainer()
{
    if (Component* container = containerUnit()) {
        if (!container->hasOnOffSwitch())
            return;
        if (!container->hasAudio() || !container->powerParameterOn(true)) {
            switchOff(false);
            return;
        }
        if (!hasOnOffSwitch())
            return;
        if (powerParameterOn(true))
            switchOn(false);
        else
            switchOff(false);
        return;
    }
    if (!hasOnOffSwitch())
        return;
    if (m_audio && powerParameterOn(true))
        switchOn(false);
    else
        switchOff(false);
}

void Component::stopAudio()
{
    switchOff(false);
    if (m_audio)
        m_audio->releaseEffect();
}

// ---- chain and rack ----

void Component::enterChain()
{
    if (m_audio)
        m_audio->registerBackgroundWork();
    m_inChain.store(true, std::memory_order_release);
}

void Component::leaveChain()
{
    m_inChain.store(false, std::memory_order_release);
}

void Component::leaveRack()
{
    if (m_audio)
        m_audio->leaveRack();
    if (m_rack != nullptr && m_rack->isSelected(this))
        m_rack->deselect(this);
}

void Component::beforeEnterRack()
{
    if (m_audio)
        m_audio->beforeEnterRack();
}

void Component::enterRack()
{
    if (m_audio)
        m_audio->startInRack();
}

bool Component::followsGroupHead()
{
    Component* head = groupHead();
    return head == this ? true : head->followsGroupHead();
}

bool Component::isStereoSwitchable() const
{
    return m_audio && m_audio->isStereoSwitchable();
}

std::string Component::stereoParameterId() const
{
    return isStereoSwitchable() ? std::string(kStereoId) : std::string();
}

void Component::setStereo(bool on)
{
    if (!isStereoSwitchable())
        return;
    if (ParameterBase* stereo = m_audio->findParameter(stereoParameterId()))
        stereo->setValue(on);
}

bool Component::isStereo() const
{
    if (!isStereoSwitchable())
        return false;
    ParameterBase* stereo = m_audio->findParameter(stereoParameterId());
    bool on = false;
    if (stereo != nullptr)
        stereo->getValue(on);
    return on;
}

void Component::loadDefaultPreset()
{
    if (m_audio)
        m_audio->loadDefaultPreset();
}

// ---- persistence: XML ----

OVN::XML::Node Component::writeXml(OVN::XML::Node parent)
{
    OVN::XML::Node component;
    parent.appendChild("component", nullptr, &component);
    const char* name = typeName();
    component.setAttribute("name", name != nullptr ? name : "");
    component.setAttribute("id", decimal(typeId()));
    component.setAttribute("uuid", uuidText(m_uuid));
    OVN::XML::Node gui;
    component.appendChild("component-gui", nullptr, &gui);
    OVN::XML::Node view;
    gui.appendChild("view", nullptr, &view);
    view.setAttribute("view-mode", decimal(m_viewMode));
    view.setAttribute("stored-view-mode", decimal(m_storedViewMode));
    view.setAttribute("visible", m_visible ? "true" : "false");
    view.setAttribute("component-template-name", m_presetName);
    view.setAttribute("component-template-bank", m_presetBankName);
    if (m_audio)
        m_audio->writeXml(component);
    return component;
}

void Component::readUuidXml(OVN::XML::Node element)
{
    std::string text;
    if (!element.hasName("component") || !m_acceptStoredUuid || !element.getAttribute("uuid", text))
        return;
    uint8_t decoded[OVN::VLTR::DB::kUuidTextBufferSize] = {};
    if (OVN::XML::decodeBase64(text, decoded, sizeof decoded))
        OVN::VLTR::DB::readUuidBytes(m_uuid, decoded, text.size());
}

void Component::readXml(OVN::XML::Node element)
{
    if (!element.hasName("component"))
        return;
    readUuidXml(element);
    std::string text;
    OVN::XML::Node gui = findChild(element, "component-gui");
    OVN::XML::Node view = gui.isNull() ? OVN::XML::Node() : findChild(gui, "view");
    if (view.isNull())
        return;
    const int32_t viewMode =
        view.getAttribute("view-mode", text) ? static_cast<int32_t>(OVN::XML::toUInt(text)) : kViewMid;
    const int32_t stored =
        view.getAttribute("stored-view-mode", text) ? static_cast<int32_t>(OVN::XML::toUInt(text)) : kViewMid;
    if (view.getAttribute("visible", text))
        setVisible(text == "true");

    const bool onOffSwitch = hasOnOffSwitch();
    const bool powerBefore = onOffSwitch ? powerParameterOn(true) : true;
    if (m_audio)
        m_audio->readXml(element);
    if (onOffSwitch && m_audio) {
        if (powerParameterOn(true))
            m_audio->switchOn(false);
        else
            m_audio->switchOff(false);
    }
    ParameterBase* power = m_audio ? m_audio->findParameter(kPowerId) : nullptr;
    if (power != nullptr && m_presetLoading) {
        // A preset keeps the unit's switch and view as they were.
        power->setValue(powerBefore);
    } else {
        m_viewMode = viewMode == kViewAutomatic ? kViewSmall : viewMode;
        m_storedViewMode = acceptedStoredViewMode(stored);
        showViewMode();
    }
    m_presetName = view.getAttribute("component-template-name", text) ? text : std::string();
    if (view.getAttribute("component-template-bank", text)) {
        m_presetBankName = text;
        m_presetSaveBank = text;
    } else {
        m_presetBankName.clear();
    }
}

void Component::writePresetXml(OVN::XML::Node node)
{
    if (m_audio)
        m_audio->writeXml(node);
}

void Component::readPresetXml(OVN::XML::Node node)
{
    if (m_audio)
        m_audio->readXml(node);
    switchOn(false);
    std::string name;
    if (node.getAttribute("preset-name", name))
        setPresetInfo(name, std::string(), kPresetUndefined);
    if (m_rack != nullptr && m_rack->isStereoInput()) {
        OVN::VLTR::DB::ComponentsDatabase* components =
            m_database != nullptr ? m_database->componentsDatabase() : nullptr;
        if (components == nullptr || !components->defaultsToMono(typeId()))
            setStereo(true);
    }
}

// ---- persistence: chunk blocks ----

bool Component::writeBinary(OVN::GP::Stream& stream)
{
    ChunkBlockWrite block(stream, kUnitBlockVersion);
    block.write(m_viewMode);
    block.write(m_storedViewMode);
    block.write(static_cast<uint8_t>(isSwitchedOff() ? 1 : 0));
    if (m_audio)
        m_audio->writeBinary(stream);
    block.write(m_presetName);
    block.write(static_cast<uint8_t>(m_visible ? 1 : 0));
    OVN::VLTR::DB::writeUuidBlock(stream, m_uuid);
    block.close();
    return true;
}

bool Component::readBinary(OVN::GP::Stream& stream)
{
    ChunkBlockRead block(stream);
    int32_t viewMode = kViewMid;
    int32_t stored = kViewMid;
    uint8_t switchedOff = 0;
    block.read(viewMode);
    block.read(stored);
    block.read(switchedOff);
    if (m_audio && !m_audio->readBinary(stream))
        return false;
    m_viewMode = viewMode;
    m_storedViewMode = acceptedStoredViewMode(stored);
    showViewMode();
    if ((switchedOff != 0) != isSwitchedOff()) {
        if (switchedOff != 0)
            switchOff(false);
        else
            switchOn(false);
    }
    block.readString(m_presetName, block.version() == kVersionUtf16Name ? &OVN::GP::Stream::readUtf16String
                                                                        : &OVN::GP::Stream::readString);
    uint8_t visible = 0;
    const int32_t fieldsBefore = block.count();
    block.read(visible);
    if (block.count() < fieldsBefore && block.isValid())
        setVisible(visible != 0);
    if (block.version() >= kFirstVersionWithUuid) {
        Guid scratch;
        OVN::VLTR::DB::readUuidBlock(stream, m_acceptStoredUuid ? m_uuid : scratch);
    }
    return true;
}

void Component::loadPresetChunk(OVN::GP::Stream& stream)
{
    const int32_t viewMode = m_viewMode;
    const int32_t stored = m_storedViewMode;
    m_presetLoading = true;
    m_acceptStoredUuid = false;
    struct Restore {
        Component& unit;
        int32_t viewMode;
        int32_t stored;
        ~Restore()
        {
            unit.m_viewMode = viewMode;
            unit.m_storedViewMode = stored;
            unit.m_acceptStoredUuid = true;
            unit.m_presetLoading = false;
        }
    } restore{*this, viewMode, stored};
    readBinary(stream);
}

void Component::savePresetChunk(OVN::GP::Stream& stream)
{
    writeBinary(stream);
}

void Component::writeExtraChunk(OVN::GP::Stream& stream)
{
    ChunkBlockWrite block(stream, kExtraChunkVersion);
    block.close();
}

void Component::readExtraChunk(OVN::GP::Stream& stream, int32_t version)
{
    if (version < 2)
        return;
    ChunkBlockRead block(stream); // skipped whole when it goes out of scope
}

void Component::restorePreset(const ComponentPreset& preset)
{
    m_presetName = preset.presetName;
    std::vector<uint8_t> bytes = preset.chunk;
    OVN::GP::MemoryStream stream;
    stream.setByteOrder(OVN::GP::kByteOrderNative);
    if (!stream.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size()))
        return;
    if (preset.format == ComponentPreset::kXmlStreamChunk) {
        OVN::XML::Document document;
        OVN::XML::Node root;
        if (document.read(stream, 0) && document.getRoot(root))
            readPresetXml(root);
    } else if (preset.format == ComponentPreset::kChunkBlock) {
        loadPresetChunk(stream);
    }
}

} // namespace OVN::VLTR::COMP
