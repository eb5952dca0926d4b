#pragma once
// The dispatcher's implementation behind a parameter handle: reads and writes the parameter's
// dispatch slot by index and answers the registration's range, default and details. Values on
// the side named by each call; the rest on the control side.

#include "tdsp/dispatcher/DispatchSlotList.h"
#include "tdsp/dispatcher/ElementDispatcher.h"
#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/element/ElementParamImplBase.h"

namespace DSP {

template <typename T>
class ElementDispatcherParam : public ElementParamImplBase<T> {
public:
    ElementDispatcherParam(String id, ElementDispatcher* owner, DispatchSlotList* slots, std::uint32_t index,
                           value_range<T> range, T defaultValue, const ElementParamInfo& info)
        : m_id(std::move(id))
        , m_owner(owner)
        , m_slots(slots)
        , m_index(index)
        , m_range(range)
        , m_default(defaultValue)
        , m_info(info)
    {
    }

    T GetValue(ElementThreadID side) const override
    {
        if (m_index >= m_slots->size())
            return m_default;
        const ParamValue value = (*m_slots)[m_index].getValue(side);
        const T* typed = boost::get<T>(&value);
        return typed ? *typed : m_default;
    }
    void SetValue(ElementThreadID side, const T& value, ParamValueSource source) override
    {
        if (m_index < m_slots->size())
            (*m_slots)[m_index].setValue(side, ParamValue(value), source);
    }
    value_range<T> GetRange() const override { return m_range; }
    T GetDefaultValue() const override { return m_default; }
    const ElementParamInfo& GetInfo() const override { return m_info; }
    void NoticeA(std::int32_t argument) override { m_owner->GetHost()->OnParamNoticeA(m_owner, m_id, argument); }
    void NoticeB(std::int32_t argument) override { m_owner->GetHost()->OnParamNoticeB(m_owner, m_id, argument); }
    ElementDispatcher* GetOwner() const override { return m_owner; }
    String GetID() const override { return m_id; }

    // The slot index the parameter completed with.
    std::uint32_t GetIndex() const { return m_index; }

private:
    String m_id;
    ElementDispatcher* m_owner;
    DispatchSlotList* m_slots;
    std::uint32_t m_index;
    value_range<T> m_range;
    T m_default;
    ElementParamInfo m_info;
};

} // namespace DSP
