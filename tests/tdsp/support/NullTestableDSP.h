#pragma once
// An object-interface implementation that does nothing, for tests of code that only creates and
// destroys objects: every query answers zero, false or null.

#include "tdsp/wrapper/TestableDSP.h"

namespace tdsp_test {

class NullTestableDSP : public TDSP::v1::TestableDSP {
public:
    unsigned GetInterfaceVersion() override { return 3; }
    unsigned GetNameLength() override { return 1; }
    bool GetName(char*, unsigned) override { return false; }
    unsigned GetNumParameters() override { return 0; }
    unsigned GetParameterType(unsigned, int*) override { return 0; }
    unsigned GetParameterNameLength(unsigned, int*) override { return 0; }
    bool GetParameterName(unsigned, char*, unsigned, int*) override { return false; }
    bool GetBoolParameterValue(unsigned, int*) override { return false; }
    bool GetBoolParameterDefault(unsigned, int*) override { return false; }
    bool SetBoolParameterValue(unsigned, bool, int*) override { return false; }
    float GetFloatParameterValue(unsigned, int*) override { return 0.0f; }
    float GetFloatParameterDefault(unsigned, int*) override { return 0.0f; }
    float GetFloatParameterMin(unsigned, int*) override { return 0.0f; }
    float GetFloatParameterMax(unsigned, int*) override { return 0.0f; }
    bool SetFloatParameterValue(unsigned, float, int*) override { return false; }
    unsigned GetIntParameterValue(unsigned, int*) override { return 0; }
    unsigned GetIntParameterDefault(unsigned, int*) override { return 0; }
    unsigned GetIntParameterMin(unsigned, int*) override { return 0; }
    unsigned GetIntParameterMax(unsigned, int*) override { return 0; }
    bool SetIntParameterValue(unsigned, unsigned, int*) override { return false; }
    unsigned GetIntParameterValueTextLength(unsigned, unsigned, int*) override { return 0; }
    bool GetIntParameterValueText(unsigned, unsigned, char*, unsigned, int*) override { return false; }
    unsigned GetBytesParameterSize(unsigned, int*) override { return 0; }
    bool GetBytesParameterValue(unsigned, void*, unsigned, int*) override { return false; }
    unsigned GetBytesParameterDefaultSize(unsigned, int*) override { return 0; }
    bool GetBytesParameterDefault(unsigned, void*, unsigned, int*) override { return false; }
    bool SetBytesParameterValue(unsigned, const void*, unsigned, int*) override { return false; }
    unsigned GetNumChannels() override { return 0; }
    float GetSampleRate() override { return 0.0f; }
    unsigned GetLatencySamples() override { return 0; }
    bool Reset(int*) override { return false; }
    bool Process(unsigned, float* const*, int*) override { return false; }
    void* QueryInterface(const char*, unsigned, int*) override { return nullptr; }
    unsigned GetNumInputStreams() override { return 0; }
    unsigned GetInputStreamNameLength(unsigned, int*) override { return 0; }
    bool GetInputStreamName(unsigned, char*, unsigned, int*) override { return false; }
    unsigned GetInputStreamNumChannels(const char*, int*) override { return 0; }
    void SetInputStreamData(const char*, unsigned, float* const*, int*) override {}
    unsigned GetNumOutputStreams() override { return 0; }
    unsigned GetOutputStreamNameLength(unsigned, int*) override { return 0; }
    bool GetOutputStreamName(unsigned, char*, unsigned, int*) override { return false; }
    unsigned GetOutputStreamNumChannels(const char*, int*) override { return 0; }
    unsigned GetOutputStreamNumFrames(const char*, int*) override { return 0; }
    bool GetOutputStreamData(const char*, float* const*, int*) override { return false; }
    std::int32_t GetSampleRateChecked(const char*, int*) override { return 0; }
    unsigned GetOutputStreamExtra(const char*, int*) override { return 0; }
};

} // namespace tdsp_test
