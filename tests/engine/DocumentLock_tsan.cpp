// The document lock under threads: writers change a plain value under the exclusive lock (and
// nest a shared acquisition inside), readers read it under the shared lock (nested twice).
// ThreadSanitizer reports any access the lock fails to order.

#include "engine/rack/DocumentLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(DocumentLockThreads, WritersAndNestedReadersAreOrdered)
{
    OVN::VLTR::DB::DocumentLock lock;
    int64_t value = 0; // guarded by the lock only
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.lock();
                lock.lock_shared();
                lock.lock();
                ++value;
                lock.unlock();
                lock.unlock_shared();
                lock.unlock();
            }
        });
    std::vector<int64_t> seen(2, 0);
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&, r] {
            for (int i = 0; i < kRounds; ++i) {
                lock.lock_shared();
                lock.lock_shared();
                const int64_t v = value;
                EXPECT_GE(v, seen[r]);
                seen[r] = v;
                lock.unlock_shared();
                lock.unlock_shared();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(value, 2 * kRounds);
}

} // namespace
