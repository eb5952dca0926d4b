#pragma once
// The text type of the AAX interfaces: UTF-8 bytes. A plain value, one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

class AAX_CString {
public:
    AAX_CString() = default;
    AAX_CString(const char* text) : m_text(text != nullptr ? text : "") {}
    AAX_CString(std::string text) : m_text(std::move(text)) {}

    const char* Get() const { return m_text.c_str(); }
    void Set(std::string_view text) { m_text = text; }
    uint32_t Length() const { return uint32_t(m_text.size()); }
    void Clear() { m_text.clear(); }
    const std::string& StdString() const { return m_text; }

    bool operator==(const AAX_CString& other) const = default;

private:
    std::string m_text;
};
