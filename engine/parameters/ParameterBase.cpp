#include "engine/parameters/ParameterBase.h"

#include "engine/control/HostAutomationDatabase.h"
#include "engine/parameters/ParameterOwner.h"
#include "engine/statistics/UsageStatistics.h"
#include "platform/xml/Node.h"
#include "platform/xml/XmlValues.h"

#include <utility>

namespace OVN::VLTR::COMP {

namespace {
const char* const kRemoteMin = "remote-min";
const char* const kRemoteMax = "remote-max";
} // namespace

ParameterBase::ParameterBase(std::string name, std::string shortId, ParameterOwner* owner)
    : m_name(std::move(name)), m_shortId(std::move(shortId)), m_owner(owner)
{
}

void ParameterBase::attach()
{
    m_hostAutomation = OVN::VLTR::DB::HostAutomationDatabase::forRoot(database());
}

void ParameterBase::writeXml(OVN::XML::Node node)
{
    OVN::XML::Node range;
    node.appendChild("base-parameters", nullptr, &range);
    std::string text;
    OVN::XML::assignFloat(text, m_remoteMin);
    range.setAttribute(kRemoteMin, text);
    OVN::XML::assignFloat(text, m_remoteMax);
    range.setAttribute(kRemoteMax, text);
}

bool ParameterBase::readXml(OVN::XML::Node element)
{
    // The range sits on the first child element; older elements carry it themselves.
    OVN::XML::Node range = element;
    range.toFirstChildElement();
    std::string text;
    if (!range.getAttribute(kRemoteMin, text))
        return false;
    m_remoteMin = OVN::XML::toFloat(text);
    if (!range.getAttribute(kRemoteMax, text))
        return false;
    m_remoteMax = OVN::XML::toFloat(text);
    return true;
}

void ParameterBase::beginEdit()
{
    if (m_hostAutomation != nullptr && !hasFlag(binary) && hostIndex() != -1)
        m_hostAutomation->beginParameterEdit(this);
}

void ParameterBase::endEdit()
{
    if (m_hostAutomation != nullptr && !hasFlag(binary) && hostIndex() != -1)
        m_hostAutomation->endParameterEdit(this);
}

void ParameterBase::setModulationOffset(float offset)
{
    if (offset == modulationOffset())
        return;
    setModulationOffsetValue(offset);
    if (ownerInChain())
        applyModulation();
    markChanged();
}

void ParameterBase::clearModulationOffset()
{
    setModulationOffsetValue(0.0f);
    if (ownerInChain())
        applyModulation();
    markChanged();
}

uint32_t ParameterBase::allocateListenerBit()
{
    uint32_t mask = m_listenerMask.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t free = ~mask & kListenerBits;
        if (free == 0)
            return 0;
        const uint32_t bit = free & (~free + 1u); // the lowest clear bit
        if (m_listenerMask.compare_exchange_weak(mask, mask | bit, std::memory_order_acq_rel))
            return bit;
    }
}

void ParameterBase::releaseListenerBit(uint32_t bit)
{
    m_listenerMask.fetch_and(~bit, std::memory_order_acq_rel);
}

void* ParameterBase::ownerEffect() const
{
    return m_owner != nullptr ? m_owner->parameterEffect() : nullptr;
}

void ParameterBase::notifyHostAutomation()
{
    if (m_hostAutomation != nullptr)
        m_hostAutomation->parameterChanged(this);
}

bool ParameterBase::ownerInChain() const
{
    return m_owner != nullptr && m_owner->isInChain();
}

void ParameterBase::finishAssignment(bool reportToHost)
{
    if (reportToHost && !hasFlag(no_host_report) && !isPolling())
        notifyHostAutomation();
    if (m_owner != nullptr)
        m_owner->onParameterChanged(this);
    markChanged();
}

void ParameterBase::countEdit()
{
    using OVN::VLTR::APP::UsageStatistics;
    if (!OVN::VLTR::APP::isDataTrackingEnabled() || m_owner == nullptr || !m_owner->isInDocumentRack())
        return;
    const int32_t typeId = m_owner->typeId();
    if (UsageStatistics::isExcludedType(typeId))
        return;
    if (!UsageStatistics::insertEditedParameter(typeId, m_shortId))
        return;
    if (m_owner->isRackMacrosUnit())
        UsageStatistics::countEditedMacroParameter();
    else
        UsageStatistics::countEditedComponentParameter();
}

} // namespace OVN::VLTR::COMP
