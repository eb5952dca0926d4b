#pragma once
// Two integers every modulatable core carries: the first always 0, the second the value its
// owner passed at construction. Nothing reads them; they keep the cores' layout. Plain data,
// set once on the constructing thread.

#include <cstdint>

namespace ovn::sonbrix::dsp {

class ModulatableComponent {
public:
    explicit ModulatableComponent(int32_t componentValue) : m_componentValue(componentValue) {}

    int32_t reservedValue() const { return m_reservedValue; }
    int32_t componentValue() const { return m_componentValue; }

private:
    int32_t m_reservedValue = 0;
    int32_t m_componentValue;
};

} // namespace ovn::sonbrix::dsp
