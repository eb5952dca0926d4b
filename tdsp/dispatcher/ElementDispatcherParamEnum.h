#pragma once
// The dispatcher's implementation behind an enumerated parameter handle: the unsigned parameter
// plus its own copy of the value texts. Values on the side named by each call; the rest on the
// control side.

#include "tdsp/dispatcher/ElementDispatcherParam.h"
#include "tdsp/element/ElementParamEnumImplBase.h"

#include <vector>

namespace DSP {

class ElementDispatcherParamEnum : public ElementParamEnumImplBase {
public:
    // valueTexts: one text per value from the range minimum to its maximum, or null for none.
    ElementDispatcherParamEnum(String id, ElementDispatcher* owner, DispatchSlotList* slots, std::uint32_t index,
                               value_range<unsigned int> range, unsigned int defaultValue,
                               const ElementParamInfo& info, const char* const* valueTexts);

    unsigned int GetValue(ElementThreadID side) const override { return m_param.GetValue(side); }
    void SetValue(ElementThreadID side, const unsigned int& value, ParamValueSource source) override
    {
        m_param.SetValue(side, value, source);
    }
    value_range<unsigned int> GetRange() const override { return m_param.GetRange(); }
    unsigned int GetDefaultValue() const override { return m_param.GetDefaultValue(); }
    const ElementParamInfo& GetInfo() const override { return m_param.GetInfo(); }
    void NoticeA(std::int32_t argument) override { m_param.NoticeA(argument); }
    void NoticeB(std::int32_t argument) override { m_param.NoticeB(argument); }
    ElementDispatcher* GetOwner() const override { return m_param.GetOwner(); }
    String GetID() const override { return m_param.GetID(); }
    String GetValueText(unsigned int value) const override;

    std::uint32_t GetIndex() const { return m_param.GetIndex(); }

private:
    ElementDispatcherParam<unsigned int> m_param;
    std::vector<String> m_texts;
};

} // namespace DSP
