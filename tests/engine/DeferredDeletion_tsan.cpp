#include "engine/comp/PlaceholderComponent.h"
#include "engine/database/ComponentsDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using OVN::VLTR::COMP::PlaceholderComponent;
using OVN::VLTR::DB::ComponentsDatabase;

namespace {

struct CountedUnit : PlaceholderComponent {
    explicit CountedUnit(std::atomic<int>* destroyed) : PlaceholderComponent(1000), destroyed(destroyed) {}
    ~CountedUnit() override { destroyed->fetch_add(1); }
    std::atomic<int>* destroyed;
};

} // namespace

// Two producers (the user-interface thread and the undo worker) push past the ring's capacity
// while the audio side keeps flushing; every unit is destroyed exactly once.
TEST(DeferredDeletionThreads, TwoProducersOneFlusherLoseNothing)
{
    std::atomic<int> destroyed{0};
    const int perProducer = 3000;
    {
        ComponentsDatabase db;
        std::atomic<bool> done{false};
        std::thread flusher([&] {
            while (!done.load())
                db.flushDeferredDeletions();
        });
        auto produce = [&] {
            for (int i = 0; i < perProducer; ++i)
                db.pushDeferredDeletion(new CountedUnit(&destroyed));
        };
        std::thread a(produce);
        std::thread b(produce);
        a.join();
        b.join();
        done.store(true);
        flusher.join();
        db.flushDeferredDeletions();
        db.flushDeferredDeletions();
        EXPECT_EQ(db.pendingDeletions(), 0u);
    }
    EXPECT_EQ(destroyed.load(), 2 * perProducer);
}
