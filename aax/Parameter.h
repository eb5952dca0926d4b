#pragma once
// The AAX parameter that stands for one host-automation slot of the instrument. It answers the
// host's questions about the slot from the instrument's parameter information and carries
// value changes both ways: host automation into the engine as automation events, changes made
// inside the instrument out to the host through the automation delegate. Host main thread,
// except updateFromEngine and reportValue, which run on the thread the instrument reports on.

#include "sys/aax/AAX_IParameter.h"

#include <cstdint>
#include <map>
#include <string>

namespace OVN::AB {
class InterfaceAAX;
}

namespace OVN::AAX {

class Parameter : public AAX_IParameter {
public:
    // Longest name asked of the instrument; the two shortened forms.
    static constexpr int32_t kNameLength = 256;
    static constexpr int32_t kShortNameLength = 8;
    static constexpr int32_t kShortestNameLength = 4;
    // Log channels of the three value paths.
    static constexpr const char* kSetChannel = "-AAX.Parameter.Set";
    static constexpr const char* kUpdateChannel = "-AAX.Parameter.Update";
    static constexpr const char* kReportChannel = "-AAX.Parameter.Report";

    // Reads the slot's information and value from the engine's instrument.
    Parameter(OVN::AB::InterfaceAAX* engine, uint32_t slot);
    ~Parameter() override;

    uint32_t slot() const { return m_slot; }
    uint32_t highlightColour() const { return m_highlightColour; }
    void setHighlightColour(uint32_t colour) { m_highlightColour = colour; }

    // The value took effect inside the instrument: take it and tell the delegate, without an
    // automation event back into the engine.
    void updateFromEngine(float value);
    // The value changed inside the instrument: take it, then ask the host to record it
    // (touch, set request, release). The host's answer finds no change.
    void reportValue(float value);

    // AAX_IParameter.
    AAX_CParamID Identifier() const override { return m_identifier.c_str(); }
    void SetName(const AAX_CString& name) override { m_name = name; }
    const AAX_CString& Name() const override { return m_name; }
    void AddShortenedName(const AAX_CString& name) override;
    const AAX_CString& ShortenedName(int32_t length) const override;
    void ClearShortenedNames() override { m_shortNames.clear(); }

    bool Automatable() const override { return m_automatable; }
    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override;
    void Touch() override;
    void Release() override;

    void SetNormalizedValue(double value) override;
    double GetNormalizedValue() const override { return m_value; }
    void UpdateNormalizedValue(double value) override;
    void SetNormalizedDefaultValue(double value) override { m_defaultValue = float(value); }
    double GetNormalizedDefaultValue() const override { return m_defaultValue; }
    void SetToDefaultValue() override { SetNormalizedValue(m_defaultValue); }

    void SetNumberOfSteps(uint32_t steps) override { m_steps = steps; }
    uint32_t GetNumberOfSteps() const override { return m_steps; }
    uint32_t GetStepValue() const override { return GetStepValueFromNormalizedValue(m_value); }
    double GetNormalizedValueFromStep(uint32_t step) const override;
    uint32_t GetStepValueFromNormalizedValue(double value) const override;
    void SetStepValue(uint32_t step) override { SetNormalizedValue(GetNormalizedValueFromStep(step)); }
    void SetType(AAX_EParameterType type) override { m_type = type; }
    AAX_EParameterType GetType() const override { return m_type; }
    void SetOrientation(AAX_EParameterOrientation orientation) override { m_orientation = orientation; }
    AAX_EParameterOrientation GetOrientation() const override { return m_orientation; }
    void SetTaperDelegate(AAX_ITaperDelegateBase&, bool) override {}
    void SetDisplayDelegate(AAX_IDisplayDelegateBase&) override {}

    bool GetValueString(AAX_CString* text) const override;
    bool GetValueString(int32_t maxLength, AAX_CString* text) const override;
    bool GetStringFromNormalizedValue(double value, AAX_CString& text) const override;
    bool GetStringFromNormalizedValue(double value, int32_t maxLength, AAX_CString& text) const override;
    bool GetNormalizedValueFromString(const AAX_CString& text, double* value) const override;
    bool SetValueFromString(const AAX_CString& text) override;

    bool GetNormalizedValueFromBool(bool value, double* normalized) const override;
    bool GetNormalizedValueFromInt32(int32_t value, double* normalized) const override;
    bool GetNormalizedValueFromFloat(float value, double* normalized) const override;
    bool GetNormalizedValueFromDouble(double value, double* normalized) const override;
    bool GetBoolFromNormalizedValue(double normalized, bool* value) const override;
    bool GetInt32FromNormalizedValue(double normalized, int32_t* value) const override;
    bool GetFloatFromNormalizedValue(double normalized, float* value) const override;
    bool GetDoubleFromNormalizedValue(double normalized, double* value) const override;
    bool GetValueAsBool(bool* value) const override;
    bool GetValueAsInt32(int32_t* value) const override;
    bool GetValueAsFloat(float* value) const override;
    bool GetValueAsDouble(double* value) const override;
    bool GetValueAsString(AAX_CString*) const override { return false; }
    bool SetValueWithBool(bool value) override;
    bool SetValueWithInt32(int32_t value) override;
    bool SetValueWithFloat(float value) override;
    bool SetValueWithDouble(double value) override;
    bool SetValueWithString(const AAX_CString&) override { return false; }

private:
    bool textOf(float value, AAX_CString& text) const;
    // Plain value v = x * range + minimum, and back (0 for an empty range).
    double plain(double normalized) const { return normalized * m_range + m_minimum; }
    double normalized(double plainValue) const;
    // Takes the value and posts it to the delegate (the update path without the event).
    void take(float value);

    OVN::AB::InterfaceAAX* m_engine;
    uint32_t m_slot;
    uint32_t m_highlightColour = 0;
    std::string m_identifier;
    AAX_CString m_name;
    std::map<int32_t, AAX_CString> m_shortNames;
    bool m_automatable = true;
    uint32_t m_steps = 0;
    AAX_EParameterType m_type = AAX_eParameterType_Continuous;
    AAX_EParameterOrientation m_orientation = 0;
    AAX_IAutomationDelegate* m_delegate = nullptr;
    float m_value = 0.5f;
    float m_defaultValue = 0.5f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    float m_range = 1.0f;
};

} // namespace OVN::AAX
