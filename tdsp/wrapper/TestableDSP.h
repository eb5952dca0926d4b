#pragma once
// The object interface that the library's entry points hand out: one audio processor that the
// caller owns from creation and releases through the library, which deletes it through its
// virtual destructor so that the object's own class frees what it holds. Only integers, floats,
// booleans, caller-owned buffers and raw pointers cross it, so its operations keep their order
// (the table is the binary interface). Failures go to a trailing error pointer that may be null:
// 0 success, 1 cannot process in real time, 2 wrong parameter type or no such value, 3 index out
// of range, 4 value outside the range, 5 buffer too small or bytes of the wrong size, 6 unknown
// extension name or version, 7 value-text buffer too small, 8 unknown stream name. Processing on
// the caller's audio thread; everything else on a control thread.

#include <cstdint>

namespace TDSP::v1 {

class TestableDSP {
public:
    TestableDSP() = default;
    TestableDSP(const TestableDSP&) = delete;
    TestableDSP& operator=(const TestableDSP&) = delete;

    virtual unsigned GetInterfaceVersion() = 0;
    virtual ~TestableDSP() = default;

    // Texts: the length query answers the character count + 1; a getter writes nothing when the
    // buffer size is below that.
    virtual unsigned GetNameLength() = 0;
    virtual bool GetName(char* buffer, unsigned size) = 0;

    virtual unsigned GetNumParameters() = 0;
    virtual std::int32_t GetReservedValue() { return 0; }
    // 0 bool, 1 float, 2 int (enumerated index), 3 bytes; 0xFFFFFFFF for an index out of range.
    virtual unsigned GetParameterType(unsigned index, int* err) = 0;
    virtual unsigned GetParameterNameLength(unsigned index, int* err) = 0;
    virtual bool GetParameterName(unsigned index, char* buffer, unsigned size, int* err) = 0;

    virtual bool GetBoolParameterValue(unsigned index, int* err) = 0;
    virtual bool GetBoolParameterDefault(unsigned index, int* err) = 0;
    virtual bool SetBoolParameterValue(unsigned index, bool value, int* err) = 0;
    virtual float GetFloatParameterValue(unsigned index, int* err) = 0;
    virtual float GetFloatParameterDefault(unsigned index, int* err) = 0;
    virtual float GetFloatParameterMin(unsigned index, int* err) = 0;
    virtual float GetFloatParameterMax(unsigned index, int* err) = 0;
    virtual bool SetFloatParameterValue(unsigned index, float value, int* err) = 0;
    virtual unsigned GetIntParameterValue(unsigned index, int* err) = 0;
    virtual unsigned GetIntParameterDefault(unsigned index, int* err) = 0;
    virtual unsigned GetIntParameterMin(unsigned index, int* err) = 0;
    virtual unsigned GetIntParameterMax(unsigned index, int* err) = 0;
    virtual bool SetIntParameterValue(unsigned index, unsigned value, int* err) = 0;
    virtual unsigned GetIntParameterValueTextLength(unsigned index, unsigned value, int* err) = 0;
    virtual bool GetIntParameterValueText(unsigned index, unsigned value, char* buffer, unsigned size, int* err) = 0;

    virtual unsigned GetBytesParameterSize(unsigned index, int* err) = 0;
    virtual bool GetBytesParameterValue(unsigned index, void* buffer, unsigned size, int* err) = 0;
    virtual unsigned GetBytesParameterDefaultSize(unsigned index, int* err) = 0;
    virtual bool GetBytesParameterDefault(unsigned index, void* buffer, unsigned size, int* err) = 0;
    virtual bool SetBytesParameterValue(unsigned index, const void* data, unsigned size, int* err) = 0;

    virtual unsigned GetNumChannels() = 0;
    virtual float GetSampleRate() = 0;
    virtual unsigned GetLatencySamples() = 0;
    virtual bool Reset(int* err) = 0;
    // Processes frames in place, one buffer per channel.
    virtual bool Process(unsigned frames, float* const* channels, int* err) = 0;
    virtual bool GetOptionalIntValue(int*) { return false; }
    // An extension interface by name and highest version understood; owned by this object.
    virtual void* QueryInterface(const char* name, unsigned version, int* err) = 0;

    virtual unsigned GetNumInputStreams() = 0;
    virtual unsigned GetInputStreamNameLength(unsigned index, int* err) = 0;
    virtual bool GetInputStreamName(unsigned index, char* buffer, unsigned size, int* err) = 0;
    virtual unsigned GetInputStreamNumChannels(const char* name, int* err) = 0;
    virtual void SetInputStreamData(const char* name, unsigned frames, float* const* channels, int* err) = 0;
    virtual unsigned GetNumOutputStreams() = 0;
    virtual unsigned GetOutputStreamNameLength(unsigned index, int* err) = 0;
    virtual bool GetOutputStreamName(unsigned index, char* buffer, unsigned size, int* err) = 0;
    virtual unsigned GetOutputStreamNumChannels(const char* name, int* err) = 0;
    virtual unsigned GetOutputStreamNumFrames(const char* name, int* err) = 0;
    virtual bool GetOutputStreamData(const char* name, float* const* channels, int* err) = 0;
    virtual std::int32_t GetSampleRateChecked(const char* name, int* err) = 0;
    virtual unsigned GetOutputStreamExtra(const char* name, int* err) = 0;
};

} // namespace TDSP::v1
