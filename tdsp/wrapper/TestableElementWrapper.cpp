#include "tdsp/wrapper/TestableElementWrapper.h"

#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/element/Element.h"
#include "tdsp/wrapper/AnyElementParamVisitors.h"
#include "tdsp/wrapper/DenormalFlushGuard.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <span>

namespace TestableDSPElementWrapper {

namespace V = DSP::AnyElementParamVisitors;

namespace {

enum ErrorCode : int {
    kOk = 0,
    kNotRealtime = 1,
    kWrongType = 2,
    kIndexOutOfRange = 3,
    kValueOutOfRange = 4,
    kBufferTooSmall = 5,
    kUnknownInterface = 6,
    kTextBufferTooSmall = 7,
    kUnknownStream = 8,
};

using UInt = unsigned int;
constexpr unsigned kBytesCode = 3;
constexpr unsigned kNoType = 0xFFFFFFFFu;

// Every read and write of the object goes through source 0.
constexpr DSP::ElementThreadID kSide = DSP::ElementThreadID::Audio;

void setErr(int* err, int code)
{
    if (err)
        *err = code;
}

unsigned textLength(const String& text) { return static_cast<unsigned>(text.size()) + 1; }

// Writes the text and its NUL when the buffer holds both.
bool copyText(const String& text, char* buffer, unsigned size)
{
    if (size < textLength(text))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

template <typename Map>
const String* nameAt(const Map& map, unsigned index)
{
    if (index >= map.size())
        return nullptr;
    auto it = map.begin();
    std::advance(it, index);
    return &it->first;
}

template <typename Map>
unsigned streamNameLength(const Map& map, unsigned index, int* err)
{
    const String* name = nameAt(map, index);
    if (!name) {
        setErr(err, kIndexOutOfRange);
        return 0;
    }
    setErr(err, kOk);
    return textLength(*name);
}

template <typename Map>
bool streamName(const Map& map, unsigned index, char* buffer, unsigned size, int* err)
{
    const String* name = nameAt(map, index);
    if (!name) {
        setErr(err, kIndexOutOfRange);
        return false;
    }
    if (!copyText(*name, buffer, size)) {
        setErr(err, kBufferTooSmall);
        return false;
    }
    setErr(err, kOk);
    return true;
}

// A present value with err 0, else err 2 and the type's fallback.
template <typename T>
T presentOr(const std::optional<T>& value, int* err)
{
    setErr(err, value ? kOk : kWrongType);
    return value.value_or(T{});
}

template <typename T>
T currentValue(const DSP::Element& element, const String& id)
{
    const DSP::ParamValue value = element.GetParamValue(kSide, id);
    const T* typed = boost::get<T>(&value);
    return typed ? *typed : T{};
}

} // namespace

TestableElementWrapper::TestableElementWrapper(String name, std::shared_ptr<DSP::Element> element,
                                               std::shared_ptr<DSP::ElementHost> host,
                                               DSP::ElementFactory::InputStreams inputStreams,
                                               DSP::ElementFactory::OutputStreams outputStreams)
    : m_element(std::move(element))
    , m_host(std::move(host))
    , m_inputStreams(std::move(inputStreams))
    , m_outputStreams(std::move(outputStreams))
    , m_name(std::move(name))
{
    const DSP::ElementParamMap& params = m_element->GetParamMap();
    m_paramNames.reserve(params.size() + 1);
    for (const auto& entry : params)
        m_paramNames.push_back(entry.first);
    m_paramNames.emplace_back(kExtraParamBytesName);
}

TestableElementWrapper::~TestableElementWrapper()
{
    // The element goes before the host it runs on.
    m_element.reset();
    m_host.reset();
}

unsigned TestableElementWrapper::GetNameLength() { return textLength(m_name); }

bool TestableElementWrapper::GetName(char* buffer, unsigned size) { return copyText(m_name, buffer, size); }

unsigned TestableElementWrapper::GetNumParameters() { return static_cast<unsigned>(m_paramNames.size()); }

std::int32_t TestableElementWrapper::GetReservedValue()
{
    return static_cast<std::int32_t>(m_element->GetReservedValue());
}

DSP::AnyElementParam TestableElementWrapper::findParam(unsigned index) const
{
    const DSP::ElementParamMap& params = m_element->GetParamMap();
    const auto it = params.find(m_paramNames[index]);
    return it != params.end() ? it->second : DSP::AnyElementParam();
}

unsigned TestableElementWrapper::GetParameterType(unsigned index, int* err)
{
    if (index >= GetNumParameters()) {
        setErr(err, kIndexOutOfRange);
        return kNoType;
    }
    setErr(err, kOk);
    if (index + 1 == GetNumParameters())
        return kBytesCode;
    return V::interfaceTypeCode(findParam(index));
}

unsigned TestableElementWrapper::GetParameterNameLength(unsigned index, int* err)
{
    if (index >= GetNumParameters()) {
        setErr(err, kIndexOutOfRange);
        return 0;
    }
    setErr(err, kOk);
    return textLength(m_paramNames[index]);
}

bool TestableElementWrapper::GetParameterName(unsigned index, char* buffer, unsigned size, int* err)
{
    if (index >= GetNumParameters()) {
        setErr(err, kIndexOutOfRange);
        return false;
    }
    if (!copyText(m_paramNames[index], buffer, size)) {
        setErr(err, kBufferTooSmall);
        return false;
    }
    setErr(err, kOk);
    return true;
}

template <typename T>
T TestableElementWrapper::readValue(unsigned index, int* err) const
{
    if (index >= m_paramNames.size()) {
        setErr(err, kIndexOutOfRange);
        return T{};
    }
    setErr(err, kOk);
    return currentValue<T>(*m_element, m_paramNames[index]);
}

template <typename T>
T TestableElementWrapper::queryTyped(unsigned index, int* err, std::optional<T> (*visitor)(const DSP::AnyElementParam&)) const
{
    if (index >= m_paramNames.size()) {
        setErr(err, kIndexOutOfRange);
        return T{};
    }
    return presentOr<T>(visitor(findParam(index)), err);
}

template <typename T>
bool TestableElementWrapper::setTyped(unsigned index, T value, int* err,
                                      bool (*visitor)(const DSP::AnyElementParam&, T))
{
    if (index >= m_paramNames.size()) {
        setErr(err, kIndexOutOfRange);
        return false;
    }
    DenormalFlushGuard guard;
    setErr(err, visitor(findParam(index), value) ? kOk : kWrongType);
    return true;
}

bool TestableElementWrapper::GetBoolParameterValue(unsigned index, int* err) { return readValue<bool>(index, err); }
bool TestableElementWrapper::GetBoolParameterDefault(unsigned index, int* err)
{
    return queryTyped<bool>(index, err, &V::getBoolDefault);
}
bool TestableElementWrapper::SetBoolParameterValue(unsigned index, bool value, int* err)
{
    return setTyped<bool>(index, value, err, &V::setBool);
}
float TestableElementWrapper::GetFloatParameterValue(unsigned index, int* err) { return readValue<float>(index, err); }
float TestableElementWrapper::GetFloatParameterDefault(unsigned index, int* err)
{
    return queryTyped<float>(index, err, &V::getFloatDefault);
}
float TestableElementWrapper::GetFloatParameterMin(unsigned index, int* err)
{
    return queryTyped<float>(index, err, &V::getFloatMin);
}
float TestableElementWrapper::GetFloatParameterMax(unsigned index, int* err)
{
    return queryTyped<float>(index, err, &V::getFloatMax);
}
bool TestableElementWrapper::SetFloatParameterValue(unsigned index, float value, int* err)
{
    return setTyped<float>(index, value, err, &V::setFloat);
}
unsigned TestableElementWrapper::GetIntParameterValue(unsigned index, int* err) { return readValue<UInt>(index, err); }
unsigned TestableElementWrapper::GetIntParameterDefault(unsigned index, int* err)
{
    return queryTyped<UInt>(index, err, &V::getEnumDefault);
}
unsigned TestableElementWrapper::GetIntParameterMin(unsigned index, int* err)
{
    return queryTyped<UInt>(index, err, &V::getEnumMin);
}
unsigned TestableElementWrapper::GetIntParameterMax(unsigned index, int* err)
{
    return queryTyped<UInt>(index, err, &V::getEnumMax);
}
bool TestableElementWrapper::SetIntParameterValue(unsigned index, unsigned value, int* err)
{
    return setTyped<UInt>(index, value, err, &V::setEnum);
}

unsigned TestableElementWrapper::GetIntParameterValueTextLength(unsigned index, unsigned value, int* err)
{
    if (index >= GetNumParameters()) {
        setErr(err, kIndexOutOfRange);
        return 0;
    }
    const unsigned min = GetIntParameterMin(index, err);
    if (err && *err != kOk)
        return 0;
    const unsigned max = GetIntParameterMax(index, err);
    if (err && *err != kOk)
        return 0;
    if (value < min || value > max) {
        setErr(err, kValueOutOfRange);
        return 0;
    }
    const std::optional<String> text = V::getEnumValueText(findParam(index), value);
    if (!text) {
        setErr(err, kWrongType);
        return 0;
    }
    return textLength(*text);
}

bool TestableElementWrapper::GetIntParameterValueText(unsigned index, unsigned value, char* buffer, unsigned size,
                                                      int* err)
{
    if (index >= GetNumParameters()) {
        setErr(err, kIndexOutOfRange);
        return false;
    }
    const unsigned min = GetIntParameterMin(index, err);
    if (err && *err != kOk)
        return false;
    const unsigned max = GetIntParameterMax(index, err);
    if (err && *err != kOk)
        return false;
    if (value < min || value > max) {
        setErr(err, kValueOutOfRange);
        return false;
    }
    const std::optional<String> text = V::getEnumValueText(findParam(index), value);
    if (!text) {
        setErr(err, kWrongType);
        return false;
    }
    if (!copyText(*text, buffer, size)) {
        setErr(err, kTextBufferTooSmall);
        return false;
    }
    return true;
}

bool TestableElementWrapper::checkBytesIndex(unsigned index, int* err) const
{
    if (index >= m_paramNames.size()) {
        setErr(err, kIndexOutOfRange);
        return false;
    }
    if (index + 1 != m_paramNames.size()) {
        setErr(err, kWrongType);
        return false;
    }
    return true;
}

unsigned TestableElementWrapper::GetBytesParameterSize(unsigned index, int* err)
{
    if (!checkBytesIndex(index, err))
        return 0;
    setErr(err, kOk);
    return m_element->GetExtraParamBytesSize();
}

bool TestableElementWrapper::GetBytesParameterValue(unsigned index, void* buffer, unsigned size, int* err)
{
    if (!checkBytesIndex(index, err))
        return false;
    const std::uint32_t n = m_element->GetExtraParamBytesSize();
    if (size < n) {
        setErr(err, kBufferTooSmall);
        return false;
    }
    setErr(err, kOk);
    if (n != 0)
        m_element->GetExtraParamBytes(std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), n));
    return true;
}

unsigned TestableElementWrapper::GetBytesParameterDefaultSize(unsigned index, int* err)
{
    if (!checkBytesIndex(index, err))
        return 0;
    setErr(err, kOk);
    return m_element->GetDefaultExtraParamBytesSize();
}

bool TestableElementWrapper::GetBytesParameterDefault(unsigned index, void* buffer, unsigned size, int* err)
{
    if (!checkBytesIndex(index, err))
        return false;
    const std::uint32_t n = m_element->GetDefaultExtraParamBytesSize();
    if (size < n) {
        setErr(err, kBufferTooSmall);
        return false;
    }
    setErr(err, kOk);
    if (n != 0)
        m_element->GetDefaultExtraParamBytes(std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), n));
    return true;
}

bool TestableElementWrapper::SetBytesParameterValue(unsigned index, const void* data, unsigned size, int* err)
{
    if (!checkBytesIndex(index, err))
        return false;
    DenormalFlushGuard guard;
    if (!m_element->HasVariableExtraParamBytes() && size != m_element->GetExtraParamBytesSize()) {
        setErr(err, kBufferTooSmall);
        return false;
    }
    setErr(err, kOk);
    m_element->SetExtraParamBytes(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size));
    return true;
}

unsigned TestableElementWrapper::GetNumChannels() { return m_element->GetNumChannels(); }

float TestableElementWrapper::GetSampleRate() { return m_element->GetSampleRate(); }

unsigned TestableElementWrapper::GetLatencySamples() { return m_element->GetLatencySamples(kSide); }

bool TestableElementWrapper::Reset(int* err)
{
    DenormalFlushGuard guard;
    m_element->Reset();
    setErr(err, kOk);
    return true;
}

bool TestableElementWrapper::Process(unsigned frames, float* const* channels, int* err)
{
    DenormalFlushGuard guard;
    if (!m_element->IsRealtimeCapable()) {
        setErr(err, kNotRealtime);
        return false;
    }
    // The element processes in place through the same pointers; the list itself is not changed.
    m_element->Process(frames, const_cast<float**>(channels));
    setErr(err, kOk);
    return true;
}

bool TestableElementWrapper::GetOptionalIntValue(int* value)
{
    if (!m_optionalIntSet)
        return false;
    *value = m_optionalInt;
    return true;
}

void* TestableElementWrapper::QueryInterface(const char*, unsigned, int* err)
{
    // No extension interface is offered by this object yet.
    setErr(err, kUnknownInterface);
    return nullptr;
}

unsigned TestableElementWrapper::GetNumInputStreams() { return static_cast<unsigned>(m_inputStreams.size()); }

unsigned TestableElementWrapper::GetInputStreamNameLength(unsigned index, int* err)
{
    return streamNameLength(m_inputStreams, index, err);
}

bool TestableElementWrapper::GetInputStreamName(unsigned index, char* buffer, unsigned size, int* err)
{
    return streamName(m_inputStreams, index, buffer, size, err);
}

unsigned TestableElementWrapper::GetInputStreamNumChannels(const char* name, int* err)
{
    const auto it = m_inputStreams.find(String(name));
    if (it == m_inputStreams.end()) {
        setErr(err, kUnknownStream);
        return 0;
    }
    setErr(err, kOk);
    return it->second.numChannels;
}

void TestableElementWrapper::SetInputStreamData(const char* name, unsigned frames, float* const* channels, int* err)
{
    const auto it = m_inputStreams.find(String(name));
    if (it == m_inputStreams.end()) {
        setErr(err, kUnknownStream);
        return;
    }
    DSP::ElementFactory::Blocks blocks;
    blocks.reserve(it->second.numChannels);
    for (std::uint32_t i = 0; i < it->second.numChannels; ++i)
        blocks.push_back({channels[i], frames});
    it->second.setBlocks(blocks);
    setErr(err, kOk);
}

unsigned TestableElementWrapper::GetNumOutputStreams() { return static_cast<unsigned>(m_outputStreams.size()); }

unsigned TestableElementWrapper::GetOutputStreamNameLength(unsigned index, int* err)
{
    return streamNameLength(m_outputStreams, index, err);
}

bool TestableElementWrapper::GetOutputStreamName(unsigned index, char* buffer, unsigned size, int* err)
{
    return streamName(m_outputStreams, index, buffer, size, err);
}

unsigned TestableElementWrapper::GetOutputStreamNumChannels(const char* name, int* err)
{
    const auto it = m_outputStreams.find(String(name));
    if (it == m_outputStreams.end()) {
        setErr(err, kUnknownStream);
        return 0;
    }
    setErr(err, kOk);
    return it->second.numChannels;
}

unsigned TestableElementWrapper::GetOutputStreamNumFrames(const char* name, int* err)
{
    const auto it = m_outputStreams.find(String(name));
    if (it == m_outputStreams.end()) {
        setErr(err, kUnknownStream);
        return 0;
    }
    setErr(err, kOk);
    const DSP::ElementFactory::Blocks blocks = it->second.getBlocks();
    return blocks.empty() ? 0u : static_cast<unsigned>(blocks.front().frames);
}

bool TestableElementWrapper::GetOutputStreamData(const char* name, float* const* channels, int* err)
{
    const auto it = m_outputStreams.find(String(name));
    if (it == m_outputStreams.end()) {
        setErr(err, kUnknownStream);
        return false;
    }
    const DSP::ElementFactory::Blocks blocks = it->second.getBlocks();
    // A stream record answers one block per channel; a shorter list copies only what it has.
    const std::size_t count = std::min<std::size_t>(it->second.numChannels, blocks.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (blocks[i].frames != 0)
            std::memcpy(channels[i], blocks[i].data, blocks[i].frames * sizeof(float));
    }
    setErr(err, kOk);
    return true;
}

std::int32_t TestableElementWrapper::GetSampleRateChecked(const char*, int* err)
{
    setErr(err, kOk);
    return static_cast<std::int32_t>(m_element->GetSampleRate());
}

unsigned TestableElementWrapper::GetOutputStreamExtra(const char* name, int* err)
{
    const auto it = m_outputStreams.find(String(name));
    if (it == m_outputStreams.end()) {
        setErr(err, kUnknownStream);
        return 0;
    }
    setErr(err, kOk);
    return it->second.getLatency();
}

} // namespace TestableDSPElementWrapper
