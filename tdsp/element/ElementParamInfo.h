#pragma once
// The details of a registered parameter: a kind code, a unit text, a flag, a number and a shared
// attachment. Filled on the control side while the element registers its parameters, then only
// read.

#include "tdsp/util/String.h"

#include <cstdint>
#include <memory>

namespace DSP {

class ElementParamInfo {
public:
    static constexpr std::int32_t kDefaultNumber = 25;

    std::int32_t GetKindCode() const { return m_kindCode; }
    void SetKindCode(std::int32_t code) { m_kindCode = code; }
    const String& GetUnit() const { return m_unit; }
    void SetUnit(const String& unit)
    {
        if (&unit != &m_unit)
            m_unit = unit;
    }
    bool GetFlag() const { return m_flag; }
    // The flag is only ever raised.
    void SetFlag() { m_flag = true; }
    std::int32_t GetNumber() const { return m_number; }
    void SetNumber(std::int32_t number) { m_number = number; }
    const std::shared_ptr<void>& GetAttachment() const { return m_attachment; }
    void SetAttachment(std::shared_ptr<void> attachment) { m_attachment = std::move(attachment); }

private:
    std::int32_t m_kindCode = 0;
    String m_unit;
    bool m_flag = false;
    std::int32_t m_number = kDefaultNumber;
    std::shared_ptr<void> m_attachment;
};

} // namespace DSP
