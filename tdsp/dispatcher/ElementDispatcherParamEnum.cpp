#include "tdsp/dispatcher/ElementDispatcherParamEnum.h"

namespace DSP {

ElementDispatcherParamEnum::ElementDispatcherParamEnum(String id, ElementDispatcher* owner, DispatchSlotList* slots,
                                                       std::uint32_t index, value_range<unsigned int> range,
                                                       unsigned int defaultValue, const ElementParamInfo& info,
                                                       const char* const* valueTexts)
    : m_param(std::move(id), owner, slots, index, range, defaultValue, info)
{
    if (valueTexts == nullptr || !range.nonEmpty())
        return;
    m_texts.reserve(std::size_t(range.maximum - range.minimum) + 1);
    for (unsigned int v = range.minimum;; ++v) {
        m_texts.emplace_back(valueTexts[v - range.minimum]);
        if (v == range.maximum)
            break;
    }
}

String ElementDispatcherParamEnum::GetValueText(unsigned int value) const
{
    const value_range<unsigned int> range = m_param.GetRange();
    if (!range.nonEmpty() || value < range.minimum || value > range.maximum)
        return String();
    const std::size_t position = value - range.minimum;
    return position < m_texts.size() ? m_texts[position] : String();
}

} // namespace DSP
