#pragma once
// The common part of an instance's data model: it keeps the controller, the automation
// delegate, the parameter manager and the packet dispatcher and answers the host's parameter
// calls from them; a plug-in overrides EffectInit and whatever hooks it needs. The master
// bypass parameter's identifier is "MasterBypassID". Host main thread.

#include "sys/aax/AAX_CPacketDispatcher.h"
#include "sys/aax/AAX_CParameterManager.h"
#include "sys/aax/AAX_IEffectParameters.h"

class AAX_ITransport;

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    static constexpr const char* kMasterBypassID = "MasterBypassID";

    AAX_CEffectParameters() = default;
    ~AAX_CEffectParameters() override;

    // Keeps the host's objects, links the parameter manager and dispatcher, runs EffectInit.
    AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* automation) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;

    AAX_Result GetNumberOfParameters(int32_t* count) const override;
    AAX_Result GetMasterBypassParameter(AAX_CString* identifier) const override;
    AAX_Result GetParameterIndex(AAX_CParamID identifier, int32_t* index) const override;
    AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CString* identifier) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const override;
    AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) override;
    AAX_IParameter* GetParameter(AAX_CParamID identifier) override;
    AAX_Result GenerateCoefficients() override;
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

    // No chunks unless a plug-in declares them.
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;

    AAX_Result GetCustomData(AAX_CTypeID type, uint32_t size, void* data, uint32_t* written) const override;
    AAX_Result SetCustomData(AAX_CTypeID type, uint32_t size, const void* data) override;

    AAX_IController* Controller() const { return m_controller; }
    AAX_IAutomationDelegate* AutomationDelegate() const { return m_automationDelegate; }
    // The controller's transport, or null.
    AAX_ITransport* Transport() const;
    AAX_CParameterManager& ParameterManager() { return mParameterManager; }
    const AAX_CParameterManager& ParameterManager() const { return mParameterManager; }
    AAX_CPacketDispatcher& PacketDispatcher() { return mPacketDispatcher; }

protected:
    // The plug-in's own initialisation, after the host's objects are in place.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    AAX_IController* m_controller = nullptr;
    AAX_IAutomationDelegate* m_automationDelegate = nullptr;
};
