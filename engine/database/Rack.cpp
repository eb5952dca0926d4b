#include "engine/database/Rack.h"

#include "engine/audio/Rack.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/Database.h"
#include "engine/parameters/ParameterBase.h"

#include <algorithm>

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;

Rack::Rack() = default;

Rack::~Rack() = default;

void Rack::setAudioRack(std::unique_ptr<OVN::VLTR::AUDIO::Rack> rack)
{
    m_audioRack = std::move(rack);
}

MacroControlDatabase* Rack::controllerDatabase()
{
    RealTimeControlDatabase* control = m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    return control != nullptr ? control->controllerDatabase() : nullptr;
}

ModulationDatabase* Rack::modulationDatabase()
{
    RealTimeControlDatabase* control = m_database != nullptr ? m_database->realTimeControlDatabase() : nullptr;
    return control != nullptr ? control->modulationDatabase() : nullptr;
}

ComponentContainer* Rack::globalFxContainer() const
{
    return dynamic_cast<ComponentContainer*>(m_globalFx);
}

bool Rack::isStereoInput() const
{
    if (m_inOut == nullptr || !m_inOut->hasAudio())
        return false;
    auto channelOn = [this](const char* shortId) {
        OVN::VLTR::COMP::ParameterBase* channel = m_inOut->audio()->findParameter(shortId);
        bool on = false;
        if (channel != nullptr)
            channel->getValue(on);
        return on;
    };
    return channelOn("LC") && channelOn("RC");
}

bool Rack::isSelected(const Component* unit) const
{
    return std::find(m_selection.begin(), m_selection.end(), unit) != m_selection.end();
}

void Rack::deselect(Component* unit)
{
    auto it = std::find(m_selection.begin(), m_selection.end(), unit);
    if (it != m_selection.end())
        m_selection.erase(it);
    for (int32_t i = 0; i < unit->partnerCount(); ++i)
        if (Component* partner = unit->partner(i))
            deselect(partner);
}

void Rack::selectComponent(Component* unit, bool select, bool clearFirst)
{
    if (clearFirst)
        while (!m_selection.empty())
            deselect(m_selection.front());
    if (!select) {
        deselect(unit);
        return;
    }
    if (!isSelected(unit))
        m_selection.push_back(unit);
    for (int32_t i = 0; i < unit->partnerCount(); ++i) {
        Component* partner = unit->partner(i);
        if (partner != nullptr && !isSelected(partner))
            m_selection.push_back(partner);
    }
}

namespace {

void prepareList(const ComponentContainer* list, float sampleRate, int32_t blockSize)
{
    for (Component* unit = list->first(); unit != nullptr; unit = unit->next()) {
        if (unit->hasAudio())
            unit->audio()->prepare(sampleRate, blockSize);
        if (const auto* children = dynamic_cast<const ComponentContainer*>(unit))
            prepareList(children, sampleRate, blockSize);
    }
}

} // namespace

void Rack::endStructureChange()
{
    if (m_structureChangeDepth > 0)
        --m_structureChangeDepth;
    if (m_structureChangeDepth == 0)
        rebuildAudioGraph(true);
}

void Rack::setCompilationSuppressed(bool on)
{
    if (on)
        beginStructureChange();
    else
        endStructureChange();
}

void Rack::rebuildAudioGraph(bool rackChanged)
{
    if (m_structureChangeDepth != 0 || m_database == nullptr)
        return;
    ++m_rebuildCount;
    if (rackChanged)
        markRackChanged();
}

void Rack::prepareUnits(float sampleRate, int32_t blockSize)
{
    ++m_prepareCount;
    prepareList(this, sampleRate, blockSize);
}

} // namespace OVN::VLTR::DB
