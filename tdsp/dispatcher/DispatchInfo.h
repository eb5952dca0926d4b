#pragma once
// The dispatch slot of one registered parameter: the audio-side storage, the cached
// controller-side value, the element's setters, the listeners (bindings), the host's change
// notification and the count of commands still on their way to the audio side. Controller-side
// sets run on the control thread and reach the audio side as commands; audio-side sets run on
// the audio thread (or under the host lock while no audio runs) and never allocate.

#include "tdsp/dispatcher/ParamStorageRef.h"
#include "tdsp/element/DSPCommandMailbox.h"
#include "tdsp/element/ElementThreadID.h"
#include "tdsp/element/ParamValueSource.h"
#include "tdsp/element/signals/Signal.h"
#include "tdsp/util/value_range.h"

#include <boost/function.hpp>

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace DSP {

template <typename T>
class DispatcherCommand;

template <typename T>
class DispatchInfo {
public:
    using Setter = boost::function<void(T, ParamValueSource)>;
    using Listener = boost::function<void(ElementThreadID, T, ParamValueSource)>;
    using ChangeNotification = boost::function<void(T)>;

    DispatchInfo(ParamStorageRef<T> storage, value_range<T> range, Setter audioSetter, Setter controllerSetter,
                 DSPCommandMailbox* commandTarget)
        : m_storage(storage)
        , m_range(std::is_same_v<T, bool> ? value_range<T>(false, true) : range)
        , m_cached(storage.load())
        , m_audioSetter(std::move(audioSetter))
        , m_controllerSetter(std::move(controllerSetter))
        , m_commandTarget(commandTarget)
    {
    }
    DispatchInfo(const DispatchInfo&) = delete;
    DispatchInfo& operator=(const DispatchInfo&) = delete;

    // Sets the value on the given side; answers whether it changed there. Listeners hear every
    // set, changed or not.
    bool setValue(ElementThreadID side, T value, ParamValueSource source);

    // The cached value on the controller side, the stored one on the audio side.
    T getValue(ElementThreadID side) const { return side == ElementThreadID::Controller ? m_cached : m_storage.load(); }

    // Control side: takes an audio-side change into the cache and marks it for delivery; never
    // while a command of this slot is on its way, whose value would be overwritten.
    bool poll()
    {
        if (m_pendingCommands.load(std::memory_order_acquire) != 0)
            return false;
        const T stored = m_storage.load();
        if (stored == m_cached)
            return false;
        m_cached = stored;
        m_deliveryMarked = true;
        return true;
    }

    // Control side: announces a change that poll() took in.
    void deliver()
    {
        if (!m_deliveryMarked)
            return;
        m_deliveryMarked = false;
        m_valueChanged.emit(m_cached);
        if (m_changeNotification && lastAudioSource().origin != ParamValueSource::kQuietOrigin)
            m_changeNotification(m_cached);
    }

    // Once, when registration completes: hands the stored value to the audio-side setter and the
    // listeners.
    void deliverInitial()
    {
        const T stored = m_storage.load();
        const ParamValueSource source{0, ElementThreadID::Audio};
        if (m_audioSetter)
            m_audioSetter(stored, source);
        for (const Listener& listener : m_listeners)
            listener(ElementThreadID::Audio, stored, source);
    }

    void addListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void setChangeNotification(ChangeNotification notification) { m_changeNotification = std::move(notification); }

    // Control side: every value the controller side takes on.
    Connectable<T>& ValueChanged() { return m_valueChanged; }
    std::uint32_t pendingCommands() const { return m_pendingCommands.load(std::memory_order_acquire); }
    const value_range<T>& range() const { return m_range; }

private:
    friend class DispatcherCommand<T>;

    T clamp(T value) const
    {
        // An empty range stands for no range: nothing to clamp to.
        if (!m_range.nonEmpty())
            return value;
        if (value < m_range.minimum)
            return m_range.minimum;
        if (m_range.maximum < value)
            return m_range.maximum;
        return value;
    }

    // Written on the audio side, read on the control side when delivering.
    void rememberAudioSource(ParamValueSource source)
    {
        m_lastAudioSource.store((std::uint64_t(source.origin) << 32) | std::uint32_t(source.thread),
                                std::memory_order_relaxed);
    }
    ParamValueSource lastAudioSource() const
    {
        const std::uint64_t packed = m_lastAudioSource.load(std::memory_order_relaxed);
        return {std::uint32_t(packed >> 32), ElementThreadID(std::uint32_t(packed))};
    }

    void commandExecuted() { m_pendingCommands.fetch_sub(1, std::memory_order_acq_rel); }

    ParamStorageRef<T> m_storage;
    value_range<T> m_range;
    T m_cached;
    Setter m_audioSetter;
    Setter m_controllerSetter;
    std::vector<Listener> m_listeners;
    ChangeNotification m_changeNotification;
    std::atomic<std::uint32_t> m_pendingCommands{0};
    bool m_deliveryMarked = false;
    std::atomic<std::uint64_t> m_lastAudioSource{0};
    DSPCommandMailbox* m_commandTarget;
    Signal<T> m_valueChanged;
};

} // namespace DSP

#include "tdsp/dispatcher/DispatcherCommand.h"

namespace DSP {

template <typename T>
bool DispatchInfo<T>::setValue(ElementThreadID side, T value, ParamValueSource source)
{
    const T clamped = clamp(value);
    for (const Listener& listener : m_listeners)
        listener(side, clamped, source);
    if (side == ElementThreadID::Controller) {
        if (clamped == m_cached)
            return false;
        m_cached = clamped;
        if (m_controllerSetter) {
            m_controllerSetter(clamped, source);
        } else {
            // Counted before posting: with no audio running the command runs inside PostCommand.
            m_pendingCommands.fetch_add(1, std::memory_order_acq_rel);
            m_commandTarget->PostCommand(new DispatcherCommand<T>(*this, clamped, source));
        }
        m_valueChanged.emit(clamped);
        if (m_changeNotification && source.origin != ParamValueSource::kQuietOrigin)
            m_changeNotification(clamped);
        return true;
    }
    if (m_storage.exchange(clamped) == clamped)
        return false;
    rememberAudioSource(source);
    if (m_audioSetter)
        m_audioSetter(clamped, source);
    return true;
}

} // namespace DSP
