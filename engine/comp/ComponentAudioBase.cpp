#include "engine/comp/ComponentAudioBase.h"

#include "engine/audio/ProcessList.h"
#include "engine/comp/Component.h"
#include "engine/comp/ModulationSource.h"
#include "engine/control/HostAutomationDatabase.h"
#include "engine/control/MacroControlDatabase.h"
#include "engine/control/ModulationDatabase.h"
#include "engine/control/ParameterDescription.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/LocalPresetsDB.h"
#include "engine/database/SoundDatabase.h"
#include "engine/dsp/EffectBase.h"
#include "engine/parameters/Parameter.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/time/TimeInfoBroadcaster.h"
#include "platform/Stream.h"
#include "platform/xml/Node.h"
#include "platform/xml/XmlValues.h"
#include "engine/tools/LookupHelpers.h"

#include <cmath>

namespace OVN::VLTR::COMP {

using OVN::DSP::EffectBase;
using OVN::VLTR::DB::ChunkBlockRead;
using OVN::VLTR::DB::ChunkBlockWrite;
using OVN::VLTR::DB::HostAutomationDatabase;

namespace {

constexpr std::string_view kPowerId = "Pwr";
constexpr int32_t kAudioBlockVersion = 1;
constexpr int32_t kEntryBlockVersion = 3;
// Entries of this version carry their short id as UTF-16 units.
constexpr int32_t kEntryBlockVersionUtf16 = 2;

// The first child element of parent with that name; a null node when there is none.
OVN::XML::Node findChild(OVN::XML::Node parent, const char* name)
{
    OVN::XML::Node found;
    return OVN::GP::XML::findChildElement(name, parent, found) ? found : OVN::XML::Node{};
}

const char* flagText(bool on)
{
    return on ? "1" : "0";
}

} // namespace

// ---- ComponentOnOffAdaptor ----

bool ComponentAudioBase::ComponentOnOffAdaptor::fromNormalized(float normalized) const
{
    return std::nearbyint(normalized) != 0.0f;
}

void ComponentAudioBase::ComponentOnOffAdaptor::set(void* /*effect*/, bool value, bool apply)
{
    if (m_cached.exchange(value, std::memory_order_relaxed) == value)
        return;
    if (!apply)
        return;
    if (value)
        m_binding->switchOn(true);
    else
        m_binding->switchOff(true);
}

// ---- construction ----

ComponentAudioBase::ComponentAudioBase() = default;

ComponentAudioBase::~ComponentAudioBase() = default;

// ---- life cycle ----

void ComponentAudioBase::activate()
{
    const bool fix = m_owner != nullptr && m_owner->isFix();
    m_enableAutomation = !fix;
    m_staticAutomation = fix;
    m_active = true;
}

void ComponentAudioBase::deactivate()
{
    m_active = false;
}

void ComponentAudioBase::registerTimeInfo(OVN::VLTR::TimeInfoBroadcaster& broadcaster)
{
    if (EffectBase* e = effectBase())
        broadcaster.addListener(e);
}

void ComponentAudioBase::createParameters()
{
    if (m_owner == nullptr || !m_owner->hasOnOffSwitch())
        return;
    Parameter<bool>* power = addBoolParameter(&m_onOffAdaptor, "On/Off", std::string(kPowerId), &boolDisplayText,
                                              true, false);
    power->addFlags(ParameterBase::binary | ParameterBase::modulatable);
}

// ---- parameters ----

template <class T>
Parameter<T>* ComponentAudioBase::addParameter(ValueAdaptor<T>* adaptor, std::string name, std::string shortId,
                                               ParameterBase::DisplayFormatter formatter, bool autoSave,
                                               bool ownsAdaptor)
{
    auto parameter = std::make_unique<Parameter<T>>(std::move(name), std::move(shortId), m_owner);
    adopt(parameter.get());
    parameter->setValueAdaptor(adaptor);
    parameter->setDisplayFormatter(formatter);
    parameter->clearFlags(ParameterBase::auto_save | ParameterBase::owns_adaptor);
    if (autoSave)
        parameter->addFlags(ParameterBase::auto_save);
    if (ownsAdaptor)
        parameter->addFlags(ParameterBase::owns_adaptor);
    Parameter<T>* result = parameter.get();
    m_parameters.push_back(std::move(parameter));
    return result;
}

Parameter<float>* ComponentAudioBase::addFloatParameter(ValueAdaptor<float>* adaptor, std::string name,
                                                        std::string shortId, ParameterBase::DisplayFormatter formatter,
                                                        bool autoSave, bool ownsAdaptor)
{
    return addParameter<float>(adaptor, std::move(name), std::move(shortId), formatter, autoSave, ownsAdaptor);
}

Parameter<int>* ComponentAudioBase::addIntParameter(ValueAdaptor<int>* adaptor, std::string name, std::string shortId,
                                                    ParameterBase::DisplayFormatter formatter, bool autoSave,
                                                    bool ownsAdaptor)
{
    return addParameter<int>(adaptor, std::move(name), std::move(shortId), formatter, autoSave, ownsAdaptor);
}

Parameter<bool>* ComponentAudioBase::addBoolParameter(ValueAdaptor<bool>* adaptor, std::string name,
                                                      std::string shortId, ParameterBase::DisplayFormatter formatter,
                                                      bool autoSave, bool ownsAdaptor)
{
    return addParameter<bool>(adaptor, std::move(name), std::move(shortId), formatter, autoSave, ownsAdaptor);
}

void ComponentAudioBase::boolDisplayText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    text = value < 0.5f ? "Off" : "On";
}

ParameterBase* ComponentAudioBase::findParameter(std::string_view shortId) const
{
    for (const auto& parameter : m_parameters)
        if (parameter->shortId() == shortId)
            return parameter.get();
    return nullptr;
}

ParameterBase* ComponentAudioBase::findParameterByName(std::string_view name) const
{
    for (const auto& parameter : m_parameters)
        if (parameter->name() == name)
            return parameter.get();
    return nullptr;
}

void ComponentAudioBase::addModulationSource(ModulationSource* source, std::string name, std::string shortId)
{
    source->setName(std::move(name));
    source->setShortId(std::move(shortId));
    source->setUnit(m_owner);
    m_modulationSources.push_back(source);
}

void ComponentAudioBase::resetParametersToDefaults()
{
    defineParameterDefaults();
    for (const auto& parameter : m_parameters)
        if (parameter->shortId() != kPowerId)
            parameter->resetEffectToDefault();
}

void ComponentAudioBase::setParameterKeys(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    // 32-bit arithmetic that wraps, as the keys were always computed.
    const uint32_t key = static_cast<uint32_t>(a) * 100000000u + static_cast<uint32_t>(b) * 1000000u +
                         static_cast<uint32_t>(c) * 10000u + static_cast<uint32_t>(d) * 100u + static_cast<uint32_t>(e);
    for (const auto& parameter : m_parameters)
        parameter->setNumericKey(static_cast<int32_t>(key));
}

bool ComponentAudioBase::isOff()
{
    EffectBase* e = effectBase();
    return e == nullptr || !e->isRunning();
}

void ComponentAudioBase::applyModulation()
{
    if (m_owner != nullptr) {
        const int32_t type = m_owner->typeId();
        if (type == kFootControllerManagerTypeId || type == kMacrosTypeId)
            return;
    }
    for (const auto& parameter : m_parameters)
        parameter->applyModulation();
}

void ComponentAudioBase::describeParameter(OVN::VLTR::DB::ParameterDescription& description,
                                           ParameterBase& parameter)
{
    description.automatable = parameter.hasFlag(ParameterBase::automatable);
    description.name.clear();
    description.label.clear();
    description.valid = true;
    description.kind = OVN::VLTR::DB::ParameterDescription::kContinuous;
    description.minimum = 0.0f;
    description.maximum = 1.0f;
    if (auto* p = dynamic_cast<Parameter<float>*>(&parameter))
        description.defaultValue = p->valueAdaptor()->toNormalized(p->defaultValue());
    else if (auto* p = dynamic_cast<Parameter<int>*>(&parameter))
        description.defaultValue = p->valueAdaptor()->toNormalized(p->defaultValue());
    else if (auto* p = dynamic_cast<Parameter<bool>*>(&parameter))
        description.defaultValue = p->valueAdaptor()->toNormalized(p->defaultValue());
    if (parameter.hasFlag(ParameterBase::binary)) {
        description.stepCount = 1;
        description.kind = OVN::VLTR::DB::ParameterDescription::kSwitch;
    } else {
        description.stepCount = parameter.stepCount() > 0 ? parameter.stepCount() : 0;
    }
    description.meta = parameter.hasFlag(ParameterBase::meta_param);
    description.bypass = parameter.hasFlag(ParameterBase::host_bypass);
}

// ---- switching ----

void ComponentAudioBase::switchOff(bool fade)
{
    EffectBase* e = effectBase();
    if (e == nullptr)
        return;
    const int32_t state = e->switchState();
    if (isSuspended()) {
        // A suspended unit is only ever brought to a halt; a running fade-out is left alone.
        if (state == EffectBase::kOn)
            e->switchOff(false);
        return;
    }
    if (state == EffectBase::kOn || state == EffectBase::kSwitchingOff)
        e->switchOff(fade);
    if (m_modulationSources.empty() || m_database == nullptr)
        return;
    OVN::VLTR::DB::RealTimeControlDatabase* control = m_database->realTimeControlDatabase();
    OVN::VLTR::DB::ModulationDatabase* modulation = control != nullptr ? control->modulationDatabase() : nullptr;
    if (modulation == nullptr)
        return;
    // A switched-off modulator leaves no offset behind on its targets.
    for (ModulationSource* source : m_modulationSources)
        modulation->resetTargetsOfSource(source);
}

void ComponentAudioBase::switchOn(bool fade)
{
    if (m_owner != nullptr) {
        Component* container = m_owner->containerUnit();
        if (container != nullptr && container->hasOnOffSwitch() && container->hasAudio()) {
            ParameterBase* containerPower = container->audio()->findParameter(kPowerId);
            bool on = true;
            if (containerPower != nullptr)
                containerPower->getValue(on);
            if (!on)
                return;
        }
    }
    if (isSuspended())
        return;
    ParameterBase* power = findParameter(kPowerId);
    EffectBase* e = effectBase();
    auto startEffect = [e, fade] {
        if (e == nullptr)
            return;
        if (!e->isRunning())
            e->reset();
        e->switchOnNow(fade);
    };
    if (previousSuspended()) {
        // Coming back from a suspension: only a unit whose own switch is on runs again.
        setPreviousSuspended(false);
        if (power != nullptr) {
            bool on = false;
            power->getValue(on);
            if (!on)
                return;
        } else if (m_owner != nullptr && m_owner->hasOnOffSwitch()) {
            return;
        }
        startEffect();
        return;
    }
    startEffect();
    // The user's switch follows, so that it shows on; the adaptor sees no change when it was.
    if (power != nullptr && m_owner != nullptr && m_owner->hasOnOffSwitch())
        power->setValue(true);
}

// ---- automation ----

bool ComponentAudioBase::isHostAutomatable() const
{
    return m_owner != nullptr && (!m_owner->isInsideContainer() || m_owner->isInsideGlobalFx());
}

void ComponentAudioBase::registerHostAutomation()
{
    if (!m_enableAutomation || !isHostAutomatable())
        return;
    if (HostAutomationDatabase* host = HostAutomationDatabase::forRoot(m_database))
        host->addComponent(this);
}

void ComponentAudioBase::unregisterHostAutomation()
{
    if (!m_enableAutomation || !isHostAutomatable())
        return;
    if (HostAutomationDatabase* host = HostAutomationDatabase::forRoot(m_database))
        host->removeComponent(this);
}

void ComponentAudioBase::setEnableAutomation(bool on)
{
    if (on == m_enableAutomation)
        return;
    HostAutomationDatabase* host = HostAutomationDatabase::forRoot(m_database);
    if (on) {
        m_enableAutomation = true;
        if (host != nullptr && isHostAutomatable())
            host->addComponent(this);
        if (host != nullptr)
            host->rebuild();
    } else {
        if (host != nullptr && isHostAutomatable())
            host->removeComponent(this);
        if (host != nullptr)
            host->rebuild();
        m_enableAutomation = false;
    }
    if (auto* sound = m_database != nullptr ? m_database->soundDatabase() : nullptr)
        sound->markModified();
}

void ComponentAudioBase::setStaticAutomation(bool on, bool apply)
{
    m_staticAutomation = on;
    if (!apply)
        return;
    HostAutomationDatabase* host = HostAutomationDatabase::forRoot(m_database);
    if (host != nullptr) {
        if (m_enableAutomation && isHostAutomatable()) {
            // Out and in again, so that the new kind of slot takes effect.
            host->removeComponent(this);
            host->addComponent(this);
        }
        host->rebuild();
    }
    if (auto* sound = m_database != nullptr ? m_database->soundDatabase() : nullptr)
        sound->markModified();
}

// ---- rack ----

OVN::VLTR::DB::ModulationDatabase* ComponentAudioBase::containerModulationDatabase() const
{
    OVN::VLTR::DB::ComponentContainer* parent = m_owner != nullptr ? m_owner->parentContainer() : nullptr;
    return parent != nullptr ? parent->modulationDatabase() : nullptr;
}

OVN::VLTR::DB::MacroControlDatabase* ComponentAudioBase::containerControllerDatabase() const
{
    OVN::VLTR::DB::ComponentContainer* parent = m_owner != nullptr ? m_owner->parentContainer() : nullptr;
    return parent != nullptr ? parent->controllerDatabase() : nullptr;
}

void ComponentAudioBase::startInRack()
{
    if (OVN::VLTR::DB::ModulationDatabase* modulation = containerModulationDatabase())
        for (ModulationSource* source : m_modulationSources)
            modulation->registerSource(source);
    registerHostAutomation();
    if (OVN::VLTR::DB::MacroControlDatabase* macros = containerControllerDatabase())
        macros->relinkAssignments();
    if (EffectBase* e = effectBase()) {
        e->initialize();
        if (m_database != nullptr)
            prepare(m_database->sampleRate(), m_database->blockSize());
    }
    applyModulation();
    if (m_owner != nullptr && !m_owner->hasOnOffSwitch())
        switchOn(true);
}

void ComponentAudioBase::leaveRack()
{
    if (OVN::VLTR::DB::MacroControlDatabase* macros = containerControllerDatabase())
        macros->unlinkParameters(this);
    if (OVN::VLTR::DB::ModulationDatabase* modulation = containerModulationDatabase())
        for (ModulationSource* source : m_modulationSources)
            modulation->unregisterSource(source);
    unregisterHostAutomation();
}

void ComponentAudioBase::addProcessEntry(OVN::VLTR::AUDIO::ProcessList& list, void* effect, const SignalRecord* record)
{
    list.addProcessEntry(m_owner, this, processFunction(), controlFunction(), effect, record);
}

void ComponentAudioBase::addControlEntry(OVN::VLTR::AUDIO::ProcessList& list, void* effect)
{
    list.addControlEntry(m_owner, this, processFunction(), controlFunction(), effect);
}

// ---- persistence ----

void ComponentAudioBase::readParameterXml(OVN::XML::Node element)
{
    std::string id;
    if (!element.getAttribute("id", id))
        return;
    if (ParameterBase* parameter = findParameter(id))
        parameter->readXml(element);
}

void ComponentAudioBase::writeXml(OVN::XML::Node component)
{
    OVN::XML::Node audio;
    component.appendChild("component-audio", nullptr, &audio);
    audio.setAttribute("version", "2");
    OVN::XML::Node parameters;
    audio.appendChild("parameters", nullptr, &parameters);
    uint32_t stored = 0;
    for (const auto& parameter : m_parameters) {
        parameter->writeXml(parameters);
        if (parameter->hasFlag(ParameterBase::auto_save))
            ++stored;
    }
    std::string count;
    OVN::XML::assignUInt(count, stored);
    parameters.setAttribute("num-parameters", count);
    parameters.setAttribute("enable-automation", flagText(m_enableAutomation));
    parameters.setAttribute("static-automation", flagText(m_staticAutomation));
}

void ComponentAudioBase::readXml(OVN::XML::Node component)
{
    OVN::XML::Node audio = findChild(component, "component-audio");
    if (audio.isNull())
        return;
    OVN::XML::Node parameters = findChild(audio, "parameters");
    if (parameters.isNull())
        return;
    std::string text;
    if (parameters.getAttribute("num-parameters", text) && OVN::XML::toUInt(text) != 0) {
        OVN::XML::Node element = parameters;
        if (element.toFirstChildElement()) {
            do
                readParameterXml(element);
            while (element.toNextElement());
        }
    }
    if (parameters.getAttribute("enable-automation", text))
        m_enableAutomation = OVN::XML::toInt(text) != 0;
    if (parameters.getAttribute("static-automation", text))
        m_staticAutomation = OVN::XML::toInt(text) != 0;
}

void ComponentAudioBase::writeBinary(OVN::GP::Stream& stream)
{
    ChunkBlockWrite block(stream, kAudioBlockVersion);
    block.write(static_cast<uint32_t>(m_parameters.size()));
    for (const auto& parameter : m_parameters) {
        ChunkBlockWrite entry(stream, kEntryBlockVersion);
        entry.write(parameter->shortId());
        parameter->writeBinary(stream);
        entry.close();
    }
    block.close();
}

bool ComponentAudioBase::readBinary(OVN::GP::Stream& stream)
{
    ChunkBlockRead block(stream);
    uint32_t count = 0;
    block.read(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The stored count is outside data: entries lie inside the list's block, and once
        // none is left the remaining ones are missing and their parameters keep their values
        // (the blocks that follow the list are not taken for entries).
        OVN::GP::IStorage* storage = stream.storage();
        if (!block.isValid() || storage == nullptr || storage->tell32() >= block.endPosition())
            break;
        ChunkBlockRead entry(stream);
        if (!entry.isValid())
            break;
        std::string shortId;
        entry.readString(shortId, entry.version() == kEntryBlockVersionUtf16 ? &OVN::GP::Stream::readUtf16String
                                                                             : &OVN::GP::Stream::readString);
        ParameterBase* parameter = findParameter(shortId);
        if (parameter == nullptr)
            continue; // the entry's reader skips to its end
        if (!parameter->readBinary(stream))
            return false;
    }
    afterParametersRead();
    return true;
}

void ComponentAudioBase::loadDefaultPreset()
{
    if (m_owner == nullptr || m_database == nullptr)
        return;
    OVN::VLTR::DB::ComponentsDatabase* components = m_database->componentsDatabase();
    OVN::VLTR::DB::LocalPresetsDB* presets = components != nullptr ? components->localPresets() : nullptr;
    if (presets == nullptr)
        return;
    if (presets->loadComponentPreset(m_owner, "User", "INIT"))
        return;
    if (presets->loadComponentPreset(m_owner, "Factory", "INIT"))
        return;
    presets->loadFirstComponentPreset(m_owner);
}

} // namespace OVN::VLTR::COMP
