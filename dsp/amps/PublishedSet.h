#pragma once
// Hands a value set (coefficients, targets) from writer threads to one reader without the
// reader ever seeing a half-written set: a three-slot buffer whose slots change owner through
// one atomic index. Writers (user interface, automation on the audio thread) call publish;
// the reader (the audio thread, or the life-cycle thread while the audio thread does not run
// the object) calls take. Neither allocates; writers serialise on a short spin flag held only
// while a finished set is copied in.

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

template <class T>
class PublishedSet {
public:
    PublishedSet() = default;
    PublishedSet(const PublishedSet&) = delete;
    PublishedSet& operator=(const PublishedSet&) = delete;

    void publish(const T& value)
    {
        while (m_writerBusy.test_and_set(std::memory_order_acquire)) {
        }
        m_slots[m_back] = value;
        // The finished slot becomes the middle one, marked fresh; the old middle is ours now.
        const uint32_t previous = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel);
        m_back = previous & kIndexMask;
        m_writerBusy.clear(std::memory_order_release);
    }

    // The newest published set, or null when nothing new arrived since the last call.
    const T* take()
    {
        if ((m_middle.load(std::memory_order_acquire) & kFresh) == 0)
            return nullptr;
        const uint32_t previous = m_middle.exchange(m_front, std::memory_order_acq_rel);
        m_front = previous & kIndexMask;
        return &m_slots[m_front];
    }

private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndexMask = 3;

    T m_slots[3]{};
    std::atomic<uint32_t> m_middle{1};
    uint32_t m_back = 0;  // writers' slot (guarded by m_writerBusy)
    uint32_t m_front = 2; // reader's slot
    std::atomic_flag m_writerBusy = ATOMIC_FLAG_INIT;
};

} // namespace OVN::DSP
