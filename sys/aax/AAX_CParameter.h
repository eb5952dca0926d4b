#pragma once
// A ready-made parameter of real type T (bool, int32_t, float or double) whose value mapping
// and texts come from a taper and a display delegate. Main thread.

#include "sys/aax/AAX_IAutomationDelegate.h"
#include "sys/aax/AAX_IDisplayDelegate.h"
#include "sys/aax/AAX_IParameter.h"
#include "sys/aax/AAX_ITaperDelegate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

template <class T>
class AAX_CParameter : public AAX_IParameter {
public:
    AAX_CParameter(AAX_CParamID identifier, const AAX_CString& name, T defaultValue, const AAX_ITaperDelegate<T>& taper,
                   const AAX_IDisplayDelegate<T>& display, bool automatable)
        : m_identifier(identifier != nullptr ? identifier : ""),
          m_name(name),
          m_automatable(automatable),
          m_taper(taper.Clone()),
          m_display(display.Clone()) {
        m_default = m_taper->RealToNormalized(defaultValue);
        m_value = m_default;
        if constexpr (std::is_same_v<T, bool>) {
            m_steps = 2;
            m_type = AAX_eParameterType_Discrete;
        }
    }
    ~AAX_CParameter() override {
        if (m_delegate != nullptr)
            m_delegate->UnregisterParameter(Identifier());
    }

    AAX_CParamID Identifier() const override { return m_identifier.c_str(); }
    void SetName(const AAX_CString& name) override { m_name = name; }
    const AAX_CString& Name() const override { return m_name; }
    void AddShortenedName(const AAX_CString& name) override { m_shortNames[int32_t(name.Length())] = name; }
    const AAX_CString& ShortenedName(int32_t length) const override {
        if (m_shortNames.empty() || length >= int32_t(m_name.Length()))
            return m_name;
        auto it = m_shortNames.upper_bound(length);
        return it == m_shortNames.begin() ? it->second : std::prev(it)->second;
    }
    void ClearShortenedNames() override { m_shortNames.clear(); }

    bool Automatable() const override { return m_automatable; }
    void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) override {
        if (m_delegate != nullptr)
            m_delegate->UnregisterParameter(Identifier());
        m_delegate = delegate;
        if (m_delegate != nullptr)
            m_delegate->RegisterParameter(Identifier());
    }
    void Touch() override {
        if (m_delegate != nullptr)
            m_delegate->PostTouchRequest(Identifier());
    }
    void Release() override {
        if (m_delegate != nullptr)
            m_delegate->PostReleaseRequest(Identifier());
    }

    void SetNormalizedValue(double value) override {
        value = std::clamp(value, 0.0, 1.0);
        if (m_delegate == nullptr) {
            UpdateNormalizedValue(value);
            return;
        }
        Touch();
        m_delegate->PostSetValueRequest(Identifier(), value);
        Release();
    }
    double GetNormalizedValue() const override { return m_value; }
    void UpdateNormalizedValue(double value) override {
        m_value = std::clamp(value, 0.0, 1.0);
        if (m_delegate != nullptr)
            m_delegate->PostCurrentValue(Identifier(), m_value);
    }
    void SetNormalizedDefaultValue(double value) override { m_default = std::clamp(value, 0.0, 1.0); }
    double GetNormalizedDefaultValue() const override { return m_default; }
    void SetToDefaultValue() override { SetNormalizedValue(m_default); }

    void SetNumberOfSteps(uint32_t steps) override { m_steps = steps; }
    uint32_t GetNumberOfSteps() const override { return m_steps; }
    uint32_t GetStepValue() const override { return GetStepValueFromNormalizedValue(m_value); }
    double GetNormalizedValueFromStep(uint32_t step) const override {
        if (step >= m_steps)
            return 1.0;
        if (m_steps < 2)
            return 0.0;
        return std::clamp(double(step) / double(m_steps - 1), 0.0, 1.0);
    }
    uint32_t GetStepValueFromNormalizedValue(double value) const override {
        if (m_steps < 2)
            return 0;
        const double step = value * double(m_steps - 1) + 0.5;
        return step < 0.0 ? 0 : uint32_t(std::min(step, double(m_steps - 1)));
    }
    void SetStepValue(uint32_t step) override { SetNormalizedValue(GetNormalizedValueFromStep(step)); }
    void SetType(AAX_EParameterType type) override { m_type = type; }
    AAX_EParameterType GetType() const override { return m_type; }
    void SetOrientation(AAX_EParameterOrientation orientation) override { m_orientation = orientation; }
    AAX_EParameterOrientation GetOrientation() const override { return m_orientation; }
    void SetTaperDelegate(AAX_ITaperDelegateBase& taper, bool preserveValue) override {
        auto* typed = dynamic_cast<AAX_ITaperDelegate<T>*>(&taper);
        if (typed == nullptr)
            return;
        const T real = m_taper->NormalizedToReal(m_value);
        m_taper = typed->Clone();
        if (preserveValue)
            m_value = m_taper->RealToNormalized(real);
    }
    void SetDisplayDelegate(AAX_IDisplayDelegateBase& display) override {
        if (auto* typed = dynamic_cast<AAX_IDisplayDelegate<T>*>(&display))
            m_display = typed->Clone();
    }

    bool GetValueString(AAX_CString* text) const override { return GetValueString(-1, text); }
    bool GetValueString(int32_t maxLength, AAX_CString* text) const override {
        return text != nullptr && GetStringFromNormalizedValue(m_value, maxLength, *text);
    }
    bool GetStringFromNormalizedValue(double value, AAX_CString& text) const override {
        return GetStringFromNormalizedValue(value, -1, text);
    }
    bool GetStringFromNormalizedValue(double value, int32_t maxLength, AAX_CString& text) const override {
        if (!m_display->ValueToString(m_taper->NormalizedToReal(value), &text))
            return false;
        if (maxLength >= 0 && text.Length() > uint32_t(maxLength))
            text.Set(text.StdString().substr(0, size_t(maxLength)));
        return true;
    }
    bool GetNormalizedValueFromString(const AAX_CString& text, double* value) const override {
        T real{};
        if (value == nullptr || !m_display->StringToValue(text, &real))
            return false;
        *value = m_taper->RealToNormalized(real);
        return true;
    }
    bool SetValueFromString(const AAX_CString& text) override {
        double value = 0.0;
        if (!GetNormalizedValueFromString(text, &value))
            return false;
        SetNormalizedValue(value);
        return true;
    }

    bool GetNormalizedValueFromBool(bool value, double* normalized) const override { return fromReal(value, normalized); }
    bool GetNormalizedValueFromInt32(int32_t value, double* normalized) const override {
        return fromReal(value, normalized);
    }
    bool GetNormalizedValueFromFloat(float value, double* normalized) const override {
        return fromReal(value, normalized);
    }
    bool GetNormalizedValueFromDouble(double value, double* normalized) const override {
        return fromReal(value, normalized);
    }
    bool GetBoolFromNormalizedValue(double normalized, bool* value) const override { return toReal(normalized, value); }
    bool GetInt32FromNormalizedValue(double normalized, int32_t* value) const override {
        return toReal(normalized, value);
    }
    bool GetFloatFromNormalizedValue(double normalized, float* value) const override {
        return toReal(normalized, value);
    }
    bool GetDoubleFromNormalizedValue(double normalized, double* value) const override {
        return toReal(normalized, value);
    }
    bool GetValueAsBool(bool* value) const override { return toReal(m_value, value); }
    bool GetValueAsInt32(int32_t* value) const override { return toReal(m_value, value); }
    bool GetValueAsFloat(float* value) const override { return toReal(m_value, value); }
    bool GetValueAsDouble(double* value) const override { return toReal(m_value, value); }
    bool GetValueAsString(AAX_CString* value) const override { return GetValueString(value); }
    bool SetValueWithBool(bool value) override { return setReal(value); }
    bool SetValueWithInt32(int32_t value) override { return setReal(value); }
    bool SetValueWithFloat(float value) override { return setReal(value); }
    bool SetValueWithDouble(double value) override { return setReal(value); }
    bool SetValueWithString(const AAX_CString& value) override { return SetValueFromString(value); }

private:
    // Typed access only for the parameter's own real type.
    template <class U>
    bool fromReal(U value, double* normalized) const {
        if constexpr (std::is_same_v<U, T>) {
            if (normalized == nullptr)
                return false;
            *normalized = m_taper->RealToNormalized(value);
            return true;
        } else {
            return false;
        }
    }
    template <class U>
    bool toReal(double normalized, U* value) const {
        if constexpr (std::is_same_v<U, T>) {
            if (value == nullptr)
                return false;
            *value = m_taper->NormalizedToReal(normalized);
            return true;
        } else {
            return false;
        }
    }
    template <class U>
    bool setReal(U value) {
        double normalized = 0.0;
        if (!fromReal(value, &normalized))
            return false;
        SetNormalizedValue(normalized);
        return true;
    }

    std::string m_identifier;
    AAX_CString m_name;
    std::map<int32_t, AAX_CString> m_shortNames;
    bool m_automatable;
    uint32_t m_steps = 0;
    AAX_EParameterType m_type = AAX_eParameterType_Continuous;
    AAX_EParameterOrientation m_orientation = 0;
    AAX_IAutomationDelegate* m_delegate = nullptr;
    double m_value = 0.0;
    double m_default = 0.0;
    std::unique_ptr<AAX_ITaperDelegate<T>> m_taper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> m_display;
};
