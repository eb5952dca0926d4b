#pragma once
// The data model of one plug-in instance as the host drives it: initialisation with the
// host's controller and automation delegate, parameter access, packets for the render
// context, notifications, chunks and custom data. Host main thread.

#include "sys/aax/AAX.h"
#include "sys/aax/AAX_CString.h"

class AAX_IController;
class AAX_IAutomationDelegate;
class AAX_IParameter;

class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;

    virtual AAX_Result Initialize(AAX_IController* controller, AAX_IAutomationDelegate* automation) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) = 0;

    // Parameters.
    virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
    virtual AAX_Result GetMasterBypassParameter(AAX_CString* identifier) const = 0;
    virtual AAX_Result GetParameterIndex(AAX_CParamID identifier, int32_t* index) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_CString* identifier) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const = 0;
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value) = 0;
    // The host's answer to a set request or automation playback.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) = 0;
    virtual AAX_IParameter* GetParameter(AAX_CParamID identifier) = 0;

    // Posts the packets of every changed parameter into the render context.
    virtual AAX_Result GenerateCoefficients() = 0;
    // The host's periodic call on its main thread.
    virtual AAX_Result TimerWakeup() = 0;

    // Chunks.
    virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const = 0;

    // Custom data.
    virtual AAX_Result GetCustomData(AAX_CTypeID type, uint32_t size, void* data, uint32_t* written) const = 0;
    virtual AAX_Result SetCustomData(AAX_CTypeID type, uint32_t size, const void* data) = 0;
};

// The factory an effect registers under kAAX_ProcPtrID_Create_EffectParameters.
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
