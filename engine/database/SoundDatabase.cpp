#include "engine/database/SoundDatabase.h"

#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"
#include "platform/xml/XmlValues.h"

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
}

void SoundDatabase::readXml(OVN::XML::Node parent, bool /*complete*/)
{
    OVN::XML::Node element = parent;
    bool found = element.toFirstChildElement();
    while (found && !element.hasName("sound-database"))
        found = element.toNextElement();
    if (!found || m_database == nullptr || !m_database->isReadingStateChunk())
        return;
    std::string text;
    if (element.getAttribute("midi-channel", text))
        m_midiChannel = static_cast<int32_t>(OVN::XML::toUInt(text));
    if (element.getAttribute("global-metronom", text))
        m_globalMetronome = OVN::XML::toUInt(text) != 0;
}

bool SoundDatabase::readBinary(OVN::GP::Stream& /*stream*/)
{
    return true;
}

int32_t SoundDatabase::enginePowerState() const
{
    DatabaseInstrument* instrument = m_database != nullptr ? m_database->instrument() : nullptr;
    if (instrument == nullptr || !instrument->isInitialized() || !instrument->isEngineRunning())
        return kPowerNotReady;
    return m_enginePowerState;
}

} // namespace OVN::VLTR::DB
