#pragma once
// The host's side of one plug-in instance: its stem formats and rate, the latency report, the
// transport, and the data-in ports that carry packets into every render context. Main thread.

#include "sys/aax/AAX.h"

class AAX_ITransport;

class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(AAX_CSampleRate* rate) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
    virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
    virtual AAX_Result GetSignalLatency(int32_t* samples) const = 0;
    // Copies size bytes into the data-in port `field` of the instance's render contexts.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
    // Null when the host gives none.
    virtual AAX_ITransport* GetTransport() = 0;
};
