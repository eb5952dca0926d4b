#include "sys/aax/AAX_CParameterManager.h"

#include "sys/aax/AAX_IParameter.h"

#include <cstring>

AAX_CParameterManager::~AAX_CParameterManager() { RemoveAllParameters(); }

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
    if (parameter == nullptr)
        return;
    m_parameters.emplace_back(parameter);
    if (m_delegate != nullptr)
        parameter->SetAutomationDelegate(m_delegate);
}

void AAX_CParameterManager::RemoveAllParameters() {
    // Parameters unregister from the delegate as they go, newest first.
    while (!m_parameters.empty())
        m_parameters.pop_back();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) const {
    return GetParameter(GetParameterIndex(identifier));
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return m_parameters[size_t(index)].get();
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID identifier) const {
    if (identifier == nullptr)
        return -1;
    for (size_t i = 0; i < m_parameters.size(); ++i)
        if (std::strcmp(m_parameters[i]->Identifier(), identifier) == 0)
            return int32_t(i);
    return -1;
}
