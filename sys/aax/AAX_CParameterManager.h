#pragma once
// The ordered parameter list of one instance with lookup by identifier; it owns the
// parameters and links each to the instance's automation delegate. Main thread.

#include "sys/aax/AAX.h"

#include <memory>
#include <vector>

class AAX_IAutomationDelegate;
class AAX_IParameter;

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    ~AAX_CParameterManager();
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    void Initialize(AAX_IAutomationDelegate* delegate) { m_delegate = delegate; }
    int32_t NumParameters() const { return int32_t(m_parameters.size()); }
    // Takes ownership; the parameter is registered with the automation delegate.
    void AddParameter(AAX_IParameter* parameter);
    void RemoveAllParameters();
    // Null for an unknown identifier or index.
    AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const;
    AAX_IParameter* GetParameter(int32_t index) const;
    // -1 for an unknown identifier.
    int32_t GetParameterIndex(AAX_CParamID identifier) const;

private:
    AAX_IAutomationDelegate* m_delegate = nullptr;
    std::vector<std::unique_ptr<AAX_IParameter>> m_parameters;
};
