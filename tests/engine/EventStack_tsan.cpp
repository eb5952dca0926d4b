// The hand-over of timed events from other threads to the audio thread: producers take nodes
// from the lock-free pool and push them onto the tagged stack while the audio thread takes the
// whole stack, sorts the events into its list and gives the nodes back to the pool. Run under
// ThreadSanitizer as well.
#include "engine/ab/EventList.h"
#include "engine/ab/EventStack.h"

#include "platform/AtomicRegularAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

using namespace OVN::AB;
using OVN::GP::Atomic::RegularAllocator;

namespace {

TEST(EventStackThreads, EveryPushedEventArrivesOnceAndInPushOrder) {
    constexpr uint32_t kProducers = 4;
    constexpr uint32_t kEventsEach = 20000;
    // A small pool: nodes are reused all the time, which is what the stack's tag guards.
    RegularAllocator pool(sizeof(EventNode), 16, 16);
    EventStack stack;
    EventList list(pool);
    std::atomic<uint32_t> producersDone{0};

    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (uint32_t i = 0; i < kEventsEach; ++i) {
                auto* node = new (pool.allocate()) EventNode;
                node->event = TimedEvent::parameterChange(0, p, float(i));
                stack.push(node);
            }
            producersDone.fetch_add(1, std::memory_order_release);
        });
    }

    // The audio thread: one "block" after another.
    std::vector<int64_t> lastSeen(kProducers, -1);
    uint64_t received = 0;
    uint32_t outOfOrder = 0;
    uint32_t corrupt = 0;
    std::thread audio([&] {
        for (;;) {
            const bool finished = producersDone.load(std::memory_order_acquire) == kProducers;
            list.takeStack(stack, nullptr);
            for (const EventNode* node = list.first(); node != nullptr; node = node->next) {
                const uint32_t producer = node->event.parameterIndex();
                if (node->event.type != TimedEvent::kParameterChange || producer >= kProducers) {
                    ++corrupt;
                    continue;
                }
                const int64_t sequence = int64_t(node->event.parameterValue());
                if (sequence <= lastSeen[producer])
                    ++outOfOrder;
                lastSeen[producer] = sequence;
                ++received;
            }
            list.clear();
            if (finished)
                break;
        }
    });

    for (auto& producer : producers)
        producer.join();
    audio.join();

    EXPECT_EQ(corrupt, 0u);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(received, uint64_t(kProducers) * kEventsEach);
    for (uint32_t p = 0; p < kProducers; ++p)
        EXPECT_EQ(lastSeen[p], int64_t(kEventsEach) - 1);
    EXPECT_TRUE(stack.empty());
}

} // namespace
