#include "aax/Parameter.h"

#include "aax/InterfaceAAX.h"
#include "engine/ab/IInstrument.h"
#include "engine/ab/ParameterInfo.h"
#include "platform/DebugLog.h"
#include "sys/aax/AAX_IAutomationDelegate.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace OVN::AAX {

namespace {

// Parameter value kinds of the instrument's information.
constexpr uint32_t kKindInteger = 1;
constexpr uint32_t kKindBoolean = 2;

void log(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log(const char* channel, const char* format, ...)
{
    if (!OVN::GP::DebugLog::isEnabled(channel))
        return;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    OVN::GP::DebugLog::write(channel, text);
}

OVN::AB::IInstrument* instrumentOf(OVN::AB::InterfaceAAX* engine)
{
    return engine != nullptr ? engine->instrument() : nullptr;
}

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

Parameter::Parameter(OVN::AB::InterfaceAAX* engine, uint32_t slot) : m_engine(engine), m_slot(slot)
{
    char identifier[16];
    std::snprintf(identifier, sizeof identifier, "%04u", slot);
    m_identifier = identifier;

    OVN::AB::IInstrument* instrument = instrumentOf(engine);
    if (instrument == nullptr)
        return;
    OVN::AB::ParameterInfo info;
    info.requestedNameLength = kNameLength;
    instrument->parameterInfo(slot, info);
    m_name = AAX_CString(info.name);
    m_automatable = info.descriptor.automatable;
    m_minimum = info.descriptor.minimum;
    m_maximum = info.descriptor.maximum;
    m_range = m_maximum - m_minimum;
    // A parameter without range has one value: its default sits at 0 rather than at a
    // division by zero.
    m_defaultValue = m_range != 0.0f ? (info.descriptor.defaultValue - m_minimum) / m_range : 0.0f;
    // The information's numeric block carries the step count in its flags word.
    const uint32_t stepCount = info.descriptor.flags;
    if (stepCount == 1 || info.descriptor.valueKind == kKindBoolean) {
        m_steps = 2;
        m_type = AAX_eParameterType_Discrete;
    } else if (stepCount != 0) {
        m_steps = stepCount + 1;
        m_type = info.descriptor.valueKind == kKindInteger ? AAX_eParameterType_Discrete
                                                           : AAX_eParameterType_Continuous;
    } else {
        m_steps = 0;
        m_type = AAX_eParameterType_Continuous;
    }
    for (int32_t length : {kShortNameLength, kShortestNameLength}) {
        if (m_name.Length() > uint32_t(length)) {
            OVN::AB::ParameterInfo shortInfo;
            shortInfo.requestedNameLength = length;
            instrument->parameterInfo(slot, shortInfo);
            AddShortenedName(AAX_CString(shortInfo.name));
        }
    }
    m_value = float(instrument->getParameterValue(slot));
}

Parameter::~Parameter()
{
    if (m_delegate != nullptr)
        m_delegate->UnregisterParameter(Identifier());
}

// ---- names

void Parameter::AddShortenedName(const AAX_CString& name)
{
    m_shortNames[int32_t(name.Length())] = name;
}

const AAX_CString& Parameter::ShortenedName(int32_t length) const
{
    if (m_shortNames.empty() || length >= int32_t(m_name.Length()))
        return m_name;
    auto fitting = m_shortNames.upper_bound(length);
    if (fitting == m_shortNames.begin())
        return fitting->second; // all are longer: the shortest
    return std::prev(fitting)->second;
}

// ---- automation delegate

void Parameter::SetAutomationDelegate(AAX_IAutomationDelegate* delegate)
{
    if (m_delegate != nullptr)
        m_delegate->UnregisterParameter(Identifier());
    m_delegate = delegate;
    if (m_delegate != nullptr)
        m_delegate->RegisterParameter(Identifier());
}

void Parameter::Touch()
{
    if (m_delegate != nullptr)
        m_delegate->PostTouchRequest(Identifier());
}

void Parameter::Release()
{
    if (m_delegate != nullptr)
        m_delegate->PostReleaseRequest(Identifier());
}

// ---- value paths

void Parameter::SetNormalizedValue(double value)
{
    if (float(value) == m_value && double(m_value) == value)
        return;
    if (m_delegate == nullptr) {
        UpdateNormalizedValue(value);
        return;
    }
    Touch();
    log(kSetChannel, "NormalizedValue(%s, %f) -> %u", Identifier(), value, m_slot);
    m_delegate->PostSetValueRequest(Identifier(), value);
    Release();
}

void Parameter::UpdateNormalizedValue(double value)
{
    const float x = float(value);
    if (x == m_value)
        return;
    log(kUpdateChannel, "NormalizedValue(%u, %f) (was %f) -> %s", m_slot, value, double(m_value), Identifier());
    m_value = x;
    if (m_engine != nullptr)
        m_engine->postAutomationEvent(m_slot, x);
    if (m_delegate != nullptr)
        m_delegate->PostCurrentValue(Identifier(), x);
}

void Parameter::take(float value)
{
    log(kUpdateChannel, "NormalizedValue(%u, %f) (was %f) -> %s", m_slot, double(value), double(m_value),
        Identifier());
    m_value = value;
    if (m_delegate != nullptr)
        m_delegate->PostCurrentValue(Identifier(), value);
}

void Parameter::updateFromEngine(float value)
{
    if (value == m_value)
        return;
    take(value);
}

void Parameter::reportValue(float value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (m_delegate == nullptr)
        return;
    Touch();
    log(kReportChannel, "ValueChange(%s, %f) -> %u", Identifier(), double(value), m_slot);
    m_delegate->PostSetValueRequest(Identifier(), value);
    Release();
}

// ---- steps

double Parameter::GetNormalizedValueFromStep(uint32_t step) const
{
    if (step >= m_steps)
        return 1.0;
    if (m_steps < 2)
        return 0.0;
    return clamp01(double(step) / double(m_steps - 1));
}

uint32_t Parameter::GetStepValueFromNormalizedValue(double value) const
{
    if (m_steps < 2)
        return 0;
    const double d = value * double(m_steps - 1) + 0.5;
    if (d < 0.0)
        return 0;
    return uint32_t(std::min(d, double(m_steps - 1)));
}

// ---- texts

bool Parameter::textOf(float value, AAX_CString& text) const
{
    OVN::AB::IInstrument* instrument = instrumentOf(m_engine);
    std::string out;
    if (instrument == nullptr || !instrument->valueToText(m_slot, value, out))
        return false;
    text = AAX_CString(out);
    return true;
}

bool Parameter::GetValueString(AAX_CString* text) const
{
    return text != nullptr && textOf(m_value, *text);
}

bool Parameter::GetValueString(int32_t, AAX_CString* text) const
{
    return GetValueString(text);
}

bool Parameter::GetStringFromNormalizedValue(double value, AAX_CString& text) const
{
    return textOf(float(value), text);
}

bool Parameter::GetStringFromNormalizedValue(double value, int32_t, AAX_CString& text) const
{
    return textOf(float(value), text);
}

bool Parameter::GetNormalizedValueFromString(const AAX_CString& text, double* value) const
{
    OVN::AB::IInstrument* instrument = instrumentOf(m_engine);
    double result = 0.0;
    if (value == nullptr || instrument == nullptr || !instrument->textToValue(m_slot, text.StdString(), result))
        return false;
    *value = result;
    return true;
}

bool Parameter::SetValueFromString(const AAX_CString& text)
{
    double value = 0.0;
    if (!GetNormalizedValueFromString(text, &value))
        return false;
    SetNormalizedValue(value);
    return true;
}

// ---- typed conversions

double Parameter::normalized(double plainValue) const
{
    return m_range != 0.0f ? clamp01((plainValue - m_minimum) / m_range) : 0.0;
}

bool Parameter::GetNormalizedValueFromBool(bool value, double* normalizedValue) const
{
    if (normalizedValue == nullptr || m_type != AAX_eParameterType_Discrete || m_steps != 2)
        return false;
    *normalizedValue = value ? 1.0 : 0.0;
    return true;
}

bool Parameter::GetNormalizedValueFromInt32(int32_t value, double* normalizedValue) const
{
    if (normalizedValue == nullptr || m_type != AAX_eParameterType_Discrete)
        return false;
    *normalizedValue = normalized(double(value));
    return true;
}

bool Parameter::GetNormalizedValueFromFloat(float value, double* normalizedValue) const
{
    return GetNormalizedValueFromDouble(double(value), normalizedValue);
}

bool Parameter::GetNormalizedValueFromDouble(double value, double* normalizedValue) const
{
    if (normalizedValue == nullptr || m_type != AAX_eParameterType_Continuous)
        return false;
    *normalizedValue = normalized(value);
    return true;
}

bool Parameter::GetBoolFromNormalizedValue(double normalizedValue, bool* value) const
{
    if (value == nullptr || m_type != AAX_eParameterType_Discrete || m_steps != 2)
        return false;
    *value = normalizedValue >= 0.5;
    return true;
}

bool Parameter::GetInt32FromNormalizedValue(double normalizedValue, int32_t* value) const
{
    if (value == nullptr || m_type != AAX_eParameterType_Discrete)
        return false;
    const double rounded = std::round(plain(normalizedValue));
    const double low = std::trunc(double(std::min(m_minimum, m_maximum)));
    const double high = std::trunc(double(std::max(m_minimum, m_maximum)));
    *value = int32_t(std::clamp(rounded, low, high));
    return true;
}

bool Parameter::GetFloatFromNormalizedValue(double normalizedValue, float* value) const
{
    double result = 0.0;
    if (value == nullptr || !GetDoubleFromNormalizedValue(normalizedValue, &result))
        return false;
    *value = float(result);
    return true;
}

bool Parameter::GetDoubleFromNormalizedValue(double normalizedValue, double* value) const
{
    if (value == nullptr || m_type != AAX_eParameterType_Continuous)
        return false;
    *value = std::clamp(plain(normalizedValue), double(std::min(m_minimum, m_maximum)),
                        double(std::max(m_minimum, m_maximum)));
    return true;
}

bool Parameter::GetValueAsBool(bool* value) const
{
    return GetBoolFromNormalizedValue(m_value, value);
}

bool Parameter::GetValueAsInt32(int32_t* value) const
{
    return GetInt32FromNormalizedValue(m_value, value);
}

bool Parameter::GetValueAsFloat(float* value) const
{
    return GetFloatFromNormalizedValue(m_value, value);
}

bool Parameter::GetValueAsDouble(double* value) const
{
    return GetDoubleFromNormalizedValue(m_value, value);
}

bool Parameter::SetValueWithBool(bool value)
{
    double x = 0.0;
    if (!GetNormalizedValueFromBool(value, &x))
        return false;
    SetNormalizedValue(x);
    return true;
}

bool Parameter::SetValueWithInt32(int32_t value)
{
    double x = 0.0;
    if (!GetNormalizedValueFromInt32(value, &x))
        return false;
    SetNormalizedValue(x);
    return true;
}

bool Parameter::SetValueWithFloat(float value)
{
    return SetValueWithDouble(double(value));
}

bool Parameter::SetValueWithDouble(double value)
{
    double x = 0.0;
    if (!GetNormalizedValueFromDouble(value, &x))
        return false;
    SetNormalizedValue(x);
    return true;
}

} // namespace OVN::AAX
