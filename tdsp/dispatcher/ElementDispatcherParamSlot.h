#pragma once
// A dispatch slot of any value type, addressed by index with tagged values. Runs on the side
// named by each call; a value of another type than the slot's is ignored.

#include "tdsp/dispatcher/DispatchInfo.h"
#include "tdsp/dispatcher/ElementDispatcher.h"

#include <utility>
#include <variant>

namespace DSP {

class ElementDispatcher::ParamSlot {
public:
    template <typename T, typename... Args>
    ParamSlot(std::in_place_type_t<DispatchInfo<T>> kind, Args&&... args) : m_info(kind, std::forward<Args>(args)...)
    {
    }

    // 0 float, 1 bool, 2 unsigned.
    int kind() const { return static_cast<int>(m_info.index()); }

    template <typename T>
    DispatchInfo<T>* get()
    {
        return std::get_if<DispatchInfo<T>>(&m_info);
    }
    template <typename T>
    const DispatchInfo<T>* get() const
    {
        return std::get_if<DispatchInfo<T>>(&m_info);
    }

    ParamValue getValue(ElementThreadID side) const
    {
        return std::visit([side](const auto& info) { return ParamValue(info.getValue(side)); }, m_info);
    }

    void setValue(ElementThreadID side, const ParamValue& value, ParamValueSource source)
    {
        if (value.which() != kind())
            return;
        std::visit(
            [&](auto& info) {
                using T = std::decay_t<decltype(info.getValue(side))>;
                info.setValue(side, boost::get<T>(value), source);
            },
            m_info);
    }

    bool poll()
    {
        return std::visit([](auto& info) { return info.poll(); }, m_info);
    }
    void deliver()
    {
        std::visit([](auto& info) { info.deliver(); }, m_info);
    }
    void deliverInitial()
    {
        std::visit([](auto& info) { info.deliverInitial(); }, m_info);
    }

private:
    std::variant<DispatchInfo<float>, DispatchInfo<bool>, DispatchInfo<unsigned int>> m_info;
};

} // namespace DSP
