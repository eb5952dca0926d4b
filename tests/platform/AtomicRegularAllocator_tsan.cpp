#include "platform/AtomicRegularAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using OVN::GP::Atomic::RegularAllocator;

namespace {

// Several threads take and give back elements from a pool that starts too small, so blocks
// are added while others pop and push. Each element is stamped with its owner while held; a
// slot handed to two threads at once (the ABA fault of a lock-free stack) shows as a
// foreign stamp.
TEST(AtomicRegularAllocatorThreads, ConcurrentAllocateAndReleaseNeverShareAnElement) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    constexpr int kHeld = 8;
    RegularAllocator pool(sizeof(uint64_t) * 4, 4, 4);
    std::atomic<int> faults{0};
    std::atomic<bool> go{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            uint64_t* held[kHeld];
            for (int round = 0; round < kRounds; ++round) {
                const uint64_t stamp = (uint64_t(t) << 32) | uint64_t(round);
                const int count = 1 + round % kHeld;
                for (int i = 0; i < count; ++i) {
                    held[i] = static_cast<uint64_t*>(pool.allocate());
                    for (int w = 0; w < 4; ++w)
                        held[i][w] = stamp;
                }
                for (int i = 0; i < count; ++i) {
                    for (int w = 0; w < 4; ++w)
                        if (held[i][w] != stamp)
                            faults.fetch_add(1, std::memory_order_relaxed);
                    pool.release(held[i]);
                }
            }
        });
    }
    go.store(true, std::memory_order_release);
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(faults.load(), 0);
    // Never more than kThreads * kHeld elements were out at once.
    EXPECT_LE(pool.blockCount(), size_t(1 + (kThreads * kHeld) / 4 + kThreads));
}

// Elements allocated on one thread and released on another (the audio thread gives nodes
// back) are reused without loss.
TEST(AtomicRegularAllocatorThreads, ReleaseOnAnotherThreadReturnsElementsToThePool) {
    RegularAllocator pool(48, 16, 16);
    constexpr int kItems = 20000;
    std::vector<std::atomic<void*>> mailbox(64);

    std::thread consumer([&] {
        int released = 0;
        while (released < kItems) {
            for (auto& slot : mailbox) {
                if (void* p = slot.exchange(nullptr, std::memory_order_acquire)) {
                    static_cast<unsigned char*>(p)[47] = 0;
                    pool.release(p);
                    ++released;
                }
            }
        }
    });
    int sent = 0;
    size_t next = 0;
    while (sent < kItems) {
        void* p = pool.allocate();
        static_cast<unsigned char*>(p)[0] = 1;
        void* expected = nullptr;
        while (!mailbox[next].compare_exchange_weak(expected, p, std::memory_order_release,
                                                     std::memory_order_relaxed)) {
            expected = nullptr;
            next = (next + 1) % mailbox.size();
        }
        next = (next + 1) % mailbox.size();
        ++sent;
    }
    consumer.join();
    // At most the mailbox's worth were out at once, so the pool stayed small.
    EXPECT_LE(pool.blockCount(), size_t(1 + 64 / 16 + 1));
}

} // namespace
