#pragma once
// The object interface over one processing element and the host it runs on: the element's
// parameters as an indexed list of typed parameters (in parameter-ID order, fixed when the object
// is made) followed by "Extra Param Bytes", the element's free-form extra state; in-place
// processing; named input and output side streams. Takes no lock of its own: processing runs on
// the caller's audio thread and relies on the element's locking, the rest on a control thread.

#include "tdsp/element/AnyElementParam.h"
#include "tdsp/util/String.h"
#include "tdsp/wrapper/ElementFactory.h"
#include "tdsp/wrapper/TestableDSP.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace DSP {
class Element;
class ElementHost;
} // namespace DSP

namespace TestableDSPElementWrapper {

class TestableElementWrapper : public TDSP::v1::TestableDSP {
public:
    static constexpr unsigned kInterfaceVersion = 3;
    static constexpr const char* kExtraParamBytesName = "Extra Param Bytes";

    // All five are taken over.
    TestableElementWrapper(String name, std::shared_ptr<DSP::Element> element, std::shared_ptr<DSP::ElementHost> host,
                           DSP::ElementFactory::InputStreams inputStreams,
                           DSP::ElementFactory::OutputStreams outputStreams);
    ~TestableElementWrapper() override;

    unsigned GetInterfaceVersion() override { return kInterfaceVersion; }
    unsigned GetNameLength() override;
    bool GetName(char* buffer, unsigned size) override;
    unsigned GetNumParameters() override;
    std::int32_t GetReservedValue() override;
    unsigned GetParameterType(unsigned index, int* err) override;
    unsigned GetParameterNameLength(unsigned index, int* err) override;
    bool GetParameterName(unsigned index, char* buffer, unsigned size, int* err) override;

    bool GetBoolParameterValue(unsigned index, int* err) override;
    bool GetBoolParameterDefault(unsigned index, int* err) override;
    bool SetBoolParameterValue(unsigned index, bool value, int* err) override;
    float GetFloatParameterValue(unsigned index, int* err) override;
    float GetFloatParameterDefault(unsigned index, int* err) override;
    float GetFloatParameterMin(unsigned index, int* err) override;
    float GetFloatParameterMax(unsigned index, int* err) override;
    bool SetFloatParameterValue(unsigned index, float value, int* err) override;
    unsigned GetIntParameterValue(unsigned index, int* err) override;
    unsigned GetIntParameterDefault(unsigned index, int* err) override;
    unsigned GetIntParameterMin(unsigned index, int* err) override;
    unsigned GetIntParameterMax(unsigned index, int* err) override;
    bool SetIntParameterValue(unsigned index, unsigned value, int* err) override;
    unsigned GetIntParameterValueTextLength(unsigned index, unsigned value, int* err) override;
    bool GetIntParameterValueText(unsigned index, unsigned value, char* buffer, unsigned size, int* err) override;

    unsigned GetBytesParameterSize(unsigned index, int* err) override;
    bool GetBytesParameterValue(unsigned index, void* buffer, unsigned size, int* err) override;
    unsigned GetBytesParameterDefaultSize(unsigned index, int* err) override;
    bool GetBytesParameterDefault(unsigned index, void* buffer, unsigned size, int* err) override;
    bool SetBytesParameterValue(unsigned index, const void* data, unsigned size, int* err) override;

    unsigned GetNumChannels() override;
    float GetSampleRate() override;
    unsigned GetLatencySamples() override;
    bool Reset(int* err) override;
    bool Process(unsigned frames, float* const* channels, int* err) override;
    bool GetOptionalIntValue(int* value) override;
    void* QueryInterface(const char* name, unsigned version, int* err) override;

    unsigned GetNumInputStreams() override;
    unsigned GetInputStreamNameLength(unsigned index, int* err) override;
    bool GetInputStreamName(unsigned index, char* buffer, unsigned size, int* err) override;
    unsigned GetInputStreamNumChannels(const char* name, int* err) override;
    void SetInputStreamData(const char* name, unsigned frames, float* const* channels, int* err) override;
    unsigned GetNumOutputStreams() override;
    unsigned GetOutputStreamNameLength(unsigned index, int* err) override;
    bool GetOutputStreamName(unsigned index, char* buffer, unsigned size, int* err) override;
    unsigned GetOutputStreamNumChannels(const char* name, int* err) override;
    unsigned GetOutputStreamNumFrames(const char* name, int* err) override;
    bool GetOutputStreamData(const char* name, float* const* channels, int* err) override;
    std::int32_t GetSampleRateChecked(const char* name, int* err) override;
    unsigned GetOutputStreamExtra(const char* name, int* err) override;

    DSP::Element& element() const { return *m_element; }

private:
    // The parameter at an in-range index as the element's map holds it now; a name the map does
    // not hold (the bytes parameter among them) reads as a float parameter without implementation.
    DSP::AnyElementParam findParam(unsigned index) const;
    // Value reads: the element's current value for source 0 when it has type T, else T's zero;
    // err 0 for every in-range index.
    template <typename T>
    T readValue(unsigned index, int* err) const;
    // Typed queries: the visitor's answer, err 2 and T's zero when the parameter has another type.
    template <typename T>
    T queryTyped(unsigned index, int* err, std::optional<T> (*visitor)(const DSP::AnyElementParam&)) const;
    // Setters: true for every in-range index; err tells whether the value was applied (0) or the
    // parameter has another type (2).
    template <typename T>
    bool setTyped(unsigned index, T value, int* err, bool (*visitor)(const DSP::AnyElementParam&, T));
    // Index check of the bytes slots: err 3 out of range, err 2 for a typed parameter.
    bool checkBytesIndex(unsigned index, int* err) const;

    // Released first, in this order, before everything below (see the destructor).
    std::shared_ptr<DSP::Element> m_element;
    std::shared_ptr<DSP::ElementHost> m_host;
    std::vector<String> m_paramNames;
    DSP::ElementFactory::InputStreams m_inputStreams;
    DSP::ElementFactory::OutputStreams m_outputStreams;
    String m_name;
    std::int32_t m_optionalInt = 0;
    bool m_optionalIntSet = false;
};

} // namespace TestableDSPElementWrapper
