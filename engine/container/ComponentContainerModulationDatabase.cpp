#include "engine/container/ComponentContainerModulationDatabase.h"

namespace OVN::VLTR::COMP {

void ComponentContainerModulationDatabase::registerSource(ModulationSource* source)
{
    std::lock_guard<std::recursive_mutex> lock(m_matrixLock);
    m_sources.insert(source);
}

void ComponentContainerModulationDatabase::unregisterSource(ModulationSource* source)
{
    std::lock_guard<std::recursive_mutex> lock(m_matrixLock);
    m_sources.erase(source);
}

void ComponentContainerModulationDatabase::resetTargetsOfSource(ModulationSource* /*source*/)
{
    std::unique_lock<std::recursive_mutex> lock(m_matrixLock, std::try_to_lock);
}

void ComponentContainerModulationDatabase::writeXml(OVN::XML::Node parent)
{
    OVN::XML::Node element;
    parent.appendChild("modulationdb", nullptr, &element);
    element.setAttribute("version", std::to_string(kVersion));
    element.setAttribute("num-connections", "0");
    element.setAttribute("num-matrix-rows", "0");
    element.setAttribute("inner-version", std::to_string(kInnerVersion));
}

bool ComponentContainerModulationDatabase::hasSource(ModulationSource* source) const
{
    std::lock_guard<std::recursive_mutex> lock(m_matrixLock);
    return m_sources.count(source) != 0;
}

size_t ComponentContainerModulationDatabase::sourceCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_matrixLock);
    return m_sources.size();
}

} // namespace OVN::VLTR::COMP
