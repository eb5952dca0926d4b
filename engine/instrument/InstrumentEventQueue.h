#pragma once
// The bounded queue that carries controller event records from any thread to the audio
// thread (or to the idle service): several producers and several consumers, a fixed ring of
// 256 records inside the object, no allocation and no lock. Each slot carries a sequence
// number that says whose turn it is; a producer that finds the ring full and a consumer that
// finds it empty return at once instead of waiting.

#include "engine/instrument/InstrumentEvent.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace OVN::VLTR::AUDIO {

class InstrumentEventQueue {
public:
    static constexpr size_t kCapacity = 256;
    static_assert((kCapacity & (kCapacity - 1)) == 0, "the ring is indexed by masking");

    InstrumentEventQueue()
    {
        for (size_t i = 0; i < kCapacity; ++i)
            m_slots[i].sequence.store(i, std::memory_order_relaxed);
    }
    InstrumentEventQueue(const InstrumentEventQueue&) = delete;
    InstrumentEventQueue& operator=(const InstrumentEventQueue&) = delete;

    // False when the ring is full (the record is not stored).
    bool push(const InstrumentEventRecord& record)
    {
        size_t position = m_tail.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = m_slots[position & kMask];
            const size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const intptr_t turn = intptr_t(sequence) - intptr_t(position);
            if (turn == 0) {
                if (m_tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    slot.record = record;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                return false;
            } else {
                position = m_tail.load(std::memory_order_relaxed);
            }
        }
    }

    // False when no record is ready.
    bool pop(InstrumentEventRecord& record)
    {
        size_t position = m_head.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = m_slots[position & kMask];
            const size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const intptr_t turn = intptr_t(sequence) - intptr_t(position + 1);
            if (turn == 0) {
                if (m_head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    record = slot.record;
                    slot.sequence.store(position + kCapacity, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                return false;
            } else {
                position = m_head.load(std::memory_order_relaxed);
            }
        }
    }

private:
    static constexpr size_t kMask = kCapacity - 1;
    // Producers and consumers each have a cache line of their own.
    static constexpr size_t kLine = 64;

    struct Slot {
        std::atomic<size_t> sequence{0};
        InstrumentEventRecord record;
    };

    std::array<Slot, kCapacity> m_slots;
    alignas(kLine) std::atomic<size_t> m_tail{0};
    alignas(kLine) std::atomic<size_t> m_head{0};
};

} // namespace OVN::VLTR::AUDIO
