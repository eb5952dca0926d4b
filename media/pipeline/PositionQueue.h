#pragma once
// The play positions of one stream, handed from the audio thread to the control thread: a ring
// of 32 entries (frames elapsed since the previous entry, normalised source position). The
// audio thread writes, the control thread reads; every shared field is atomic.

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

namespace ovn::vellatone::media {

template <class T>
class PositionQueue {
public:
    static constexpr uint32_t kEntries = 32;

    // 32 zero entries, not enabled, nothing elapsed.
    void reset()
    {
        m_enabled.store(false);
        for (auto& entry : m_entries) {
            entry.frames.store(T(0));
            entry.position.store(T(0));
        }
        m_writeCount.store(0);
        m_framesElapsed = 0;
        m_lastPosition = 0.0;
    }

    void setEnabled(bool enabled) { m_enabled.store(enabled); }
    bool enabled() const { return m_enabled.load(); }

    // Audio thread.
    void addElapsed(int32_t frames) { m_framesElapsed += frames; }
    void push(double position)
    {
        m_lastPosition = position;
        const uint32_t at = m_writeCount.load(std::memory_order_relaxed) % kEntries;
        m_entries[at].frames.store(T(m_framesElapsed));
        m_entries[at].position.store(T(position));
        m_writeCount.fetch_add(1, std::memory_order_release);
        m_framesElapsed = 0;
    }
    int32_t framesElapsed() const { return m_framesElapsed; }
    double lastPosition() const { return m_lastPosition; }

    // Control thread: entries written so far, and entry i of the ring (i < 32).
    uint32_t writeCount() const { return m_writeCount.load(std::memory_order_acquire); }
    std::pair<T, T> entry(uint32_t index) const
    {
        const Entry& e = m_entries[index % kEntries];
        return {e.frames.load(), e.position.load()};
    }

private:
    struct Entry {
        std::atomic<T> frames{T(0)};
        std::atomic<T> position{T(0)};
    };

    std::atomic<bool> m_enabled{false};
    std::array<Entry, kEntries> m_entries;
    std::atomic<uint32_t> m_writeCount{0};
    int32_t m_framesElapsed = 0;
    double m_lastPosition = 0.0;
};

} // namespace ovn::vellatone::media
