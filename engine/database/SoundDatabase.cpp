#include "engine/database/SoundDatabase.h"

#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/parameters/ParameterBase.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlValues.h"

#include <array>

namespace OVN::VLTR::DB {

void SoundDatabase::attach()
{
    adopt(&m_rack);
}

void SoundDatabase::writeXml(OVN::XML::Node parent)
{
    OVN::XML::Node element;
    parent.appendChild("sound-database", nullptr, &element);
    std::string text;
    OVN::XML::assignUInt(text, static_cast<uint32_t>(m_midiChannel));
    element.setAttribute("midi-channel", text);
    element.setAttribute("global-metronom", m_globalMetronome ? "1" : "0");
    m_rackDocument.writeXml(parent);
}

void SoundDatabase::readXml(OVN::XML::Node parent, bool complete)
{
    OVN::XML::Node element = parent;
    bool found = element.toFirstChildElement();
    while (found && !element.hasName("sound-database"))
        found = element.toNextElement();
    if (found && m_database != nullptr && m_database->isReadingStateChunk()) {
        std::string text;
        if (element.getAttribute("midi-channel", text))
            m_midiChannel = static_cast<int32_t>(OVN::XML::toUInt(text));
        if (element.getAttribute("global-metronom", text))
            setGlobalMetronome(OVN::XML::toUInt(text) != 0);
    }
    m_rackDocument.readXml(parent, complete);
}

bool SoundDatabase::readBinary(OVN::GP::Stream& stream)
{
    return m_rackDocument.readBinary(stream);
}

void SoundDatabase::setGlobalMetronome(bool on)
{
    if (on == m_globalMetronome)
        return;
    if (!on && m_metronomeTempoRefresh)
        m_metronomeTempoRefresh();
    m_globalMetronome = on;
}

namespace {

struct InOutDefault {
    const char* registryName;
    const char* shortId;
    bool isBool;
};

constexpr std::array<InOutDefault, 7> kInOutDefaults{{
    {"Default Left Channel", "LC", true},
    {"Default Right Channel", "RC", true},
    {"Default Input Volume", "A", false},
    {"Default Gate", "G", true},
    {"Default Gate Threshold", "T", false},
    {"Default Output Volume", "MV", false},
    {"Default Limiter", "L", true},
}};

} // namespace

void SoundDatabase::loadInOutDefaults()
{
    OVN::VLTR::COMP::Component* inOut = m_rack.inOutUnit();
    if (inOut == nullptr || !inOut->hasAudio())
        return;
    using OVN::GP::Registry;
    for (const InOutDefault& entry : kInOutDefaults) {
        OVN::VLTR::COMP::ParameterBase* parameter = inOut->audio()->findParameter(entry.shortId);
        if (parameter == nullptr)
            continue;
        if (entry.isBool) {
            bool fallback = false;
            parameter->getDefault(fallback);
            bool value = fallback;
            Registry::getBool(entry.registryName, fallback, value, Registry::UserThenMachine);
            parameter->setValue(value);
        } else {
            float fallback = 0.0f;
            parameter->getDefault(fallback);
            float value = fallback;
            Registry::getFloat(entry.registryName, fallback, value, Registry::UserThenMachine);
            parameter->setValue(value);
        }
    }
}

void SoundDatabase::saveInOutDefaults()
{
    OVN::VLTR::COMP::Component* inOut = m_rack.inOutUnit();
    if (inOut == nullptr || !inOut->hasAudio())
        return;
    using OVN::GP::Registry;
    for (const InOutDefault& entry : kInOutDefaults) {
        OVN::VLTR::COMP::ParameterBase* parameter = inOut->audio()->findParameter(entry.shortId);
        if (parameter == nullptr)
            continue;
        if (entry.isBool) {
            bool value = false;
            parameter->getValue(value);
            Registry::setBool(entry.registryName, value, Registry::User);
        } else {
            float value = 0.0f;
            parameter->getValue(value);
            Registry::setFloat(entry.registryName, value, Registry::User);
        }
    }
    Registry::flush();
}

int32_t SoundDatabase::enginePowerState() const
{
    DatabaseInstrument* instrument = m_database != nullptr ? m_database->instrument() : nullptr;
    if (instrument == nullptr || !instrument->isInitialized() || !instrument->isEngineRunning())
        return kPowerNotReady;
    return m_enginePowerState;
}

} // namespace OVN::VLTR::DB
