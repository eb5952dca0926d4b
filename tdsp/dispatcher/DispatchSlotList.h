#pragma once
// The dispatch slots of one dispatcher, in completion order, with the mailbox that receives
// their commands. Slots are appended only while registration completes and never move, so
// commands and parameter objects keep plain references to them.

#include "tdsp/dispatcher/ElementDispatcherParamSlot.h"

#include <cstdint>
#include <deque>

namespace DSP {

class DispatchSlotList {
public:
    explicit DispatchSlotList(DSPCommandMailbox* commandTarget) : m_commandTarget(commandTarget) {}
    DispatchSlotList(const DispatchSlotList&) = delete;
    DispatchSlotList& operator=(const DispatchSlotList&) = delete;

    // Answers the new slot's index: the number of slots before it.
    template <typename T>
    std::uint32_t append(ParamStorageRef<T> storage, value_range<T> range, typename DispatchInfo<T>::Setter audioSetter,
                         typename DispatchInfo<T>::Setter controllerSetter)
    {
        const auto index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back(std::in_place_type<DispatchInfo<T>>, storage, range, std::move(audioSetter),
                             std::move(controllerSetter), m_commandTarget);
        return index;
    }

    // Dropped unless the index names a slot of that value type.
    template <typename T>
    void attachListener(std::uint32_t index, typename DispatchInfo<T>::Listener listener)
    {
        if (DispatchInfo<T>* info = typed<T>(index))
            info->addListener(std::move(listener));
    }
    template <typename T>
    void setChangeNotification(std::uint32_t index, typename DispatchInfo<T>::ChangeNotification notification)
    {
        if (DispatchInfo<T>* info = typed<T>(index))
            info->setChangeNotification(std::move(notification));
    }

    // The slot of that value type at the index, or null.
    template <typename T>
    DispatchInfo<T>* typed(std::uint32_t index)
    {
        return index < m_slots.size() ? m_slots[index].get<T>() : nullptr;
    }
    template <typename T>
    const DispatchInfo<T>* typed(std::uint32_t index) const
    {
        return index < m_slots.size() ? m_slots[index].get<T>() : nullptr;
    }

    std::uint32_t size() const { return static_cast<std::uint32_t>(m_slots.size()); }
    ElementDispatcher::ParamSlot& operator[](std::uint32_t index) { return m_slots[index]; }
    const ElementDispatcher::ParamSlot& operator[](std::uint32_t index) const { return m_slots[index]; }
    DSPCommandMailbox* commandTarget() const { return m_commandTarget; }

private:
    DSPCommandMailbox* m_commandTarget;
    std::deque<ElementDispatcher::ParamSlot> m_slots;
};

} // namespace DSP
