#pragma once
// How a parameter shows its real values as text and reads them back, with the binary
// (two fixed texts) and number delegates. Any thread.

#include "sys/aax/AAX_CString.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

class AAX_IDisplayDelegateBase {
public:
    virtual ~AAX_IDisplayDelegateBase() = default;
};

template <class T>
class AAX_IDisplayDelegate : public AAX_IDisplayDelegateBase {
public:
    virtual std::unique_ptr<AAX_IDisplayDelegate<T>> Clone() const = 0;
    virtual bool ValueToString(T value, AAX_CString* text) const = 0;
    virtual bool StringToValue(const AAX_CString& text, T* value) const = 0;
};

template <class T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : m_false(falseText), m_true(trueText) {}
    std::unique_ptr<AAX_IDisplayDelegate<T>> Clone() const override {
        return std::make_unique<AAX_CBinaryDisplayDelegate<T>>(*this);
    }
    bool ValueToString(T value, AAX_CString* text) const override {
        if (text == nullptr)
            return false;
        *text = value ? m_true : m_false;
        return true;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override {
        if (value == nullptr)
            return false;
        if (text == m_true)
            *value = T(true);
        else if (text == m_false)
            *value = T(false);
        else
            return false;
        return true;
    }

private:
    AAX_CString m_false;
    AAX_CString m_true;
};

template <class T>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_CNumberDisplayDelegate(int precision = 2) : m_precision(precision) {}
    std::unique_ptr<AAX_IDisplayDelegate<T>> Clone() const override {
        return std::make_unique<AAX_CNumberDisplayDelegate<T>>(*this);
    }
    bool ValueToString(T value, AAX_CString* text) const override {
        if (text == nullptr)
            return false;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", m_precision, double(value));
        text->Set(buffer);
        return true;
    }
    bool StringToValue(const AAX_CString& text, T* value) const override {
        if (value == nullptr)
            return false;
        const std::string& s = text.StdString();
        double parsed = 0.0;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
        if (error != std::errc() || end != s.data() + s.size())
            return false;
        *value = T(parsed);
        return true;
    }

private:
    int m_precision;
};
