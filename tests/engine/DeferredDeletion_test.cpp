#include "engine/comp/PlaceholderComponent.h"
#include "engine/database/ComponentsDatabase.h"

#include <gtest/gtest.h>

#include <vector>

using OVN::VLTR::COMP::PlaceholderComponent;
using OVN::VLTR::DB::ComponentsDatabase;

namespace {

// A unit that records the order in which queued units are destroyed.
struct CountedUnit : PlaceholderComponent {
    CountedUnit(int index, std::vector<int>* log) : PlaceholderComponent(1000), index(index), log(log) {}
    ~CountedUnit() override { log->push_back(index); }
    int index;
    std::vector<int>* log;
};

} // namespace

TEST(DeferredDeletion, FullRingOverflowsWithoutLosingUnits)
{
    std::vector<int> destroyed;
    ComponentsDatabase db;
    const int count = static_cast<int>(ComponentsDatabase::kDeletionCapacity) + 100;
    for (int i = 0; i < count; ++i)
        db.pushDeferredDeletion(new CountedUnit(i, &destroyed));
    EXPECT_TRUE(destroyed.empty()); // nothing before the flush
    EXPECT_EQ(db.pendingDeletions(), static_cast<size_t>(count));

    db.flushDeferredDeletions();
    ASSERT_EQ(destroyed.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(destroyed[i], i);
    EXPECT_EQ(db.pendingDeletions(), 0u);
}

TEST(DeferredDeletion, QueueOrderHoldsAcrossFlushes)
{
    std::vector<int> destroyed;
    ComponentsDatabase db;
    const int full = static_cast<int>(ComponentsDatabase::kDeletionCapacity);
    for (int i = 0; i < full + 3; ++i)
        db.pushDeferredDeletion(new CountedUnit(i, &destroyed));
    db.flushDeferredDeletions();
    ASSERT_EQ(destroyed.size(), static_cast<size_t>(full + 3));
    for (int i = 0; i < 5; ++i)
        db.pushDeferredDeletion(new CountedUnit(full + 3 + i, &destroyed));
    EXPECT_EQ(db.pendingDeletions(), 5u);
    db.flushDeferredDeletions();
    ASSERT_EQ(destroyed.size(), static_cast<size_t>(full + 8));
    for (size_t i = 0; i < destroyed.size(); ++i)
        EXPECT_EQ(destroyed[i], static_cast<int>(i));
}

TEST(DeferredDeletion, DatabaseEndDestroysQueuedUnits)
{
    std::vector<int> destroyed;
    {
        ComponentsDatabase db;
        for (int i = 0; i < 1030; ++i)
            db.pushDeferredDeletion(new CountedUnit(i, &destroyed));
        db.pushDeferredDeletion(nullptr);
    }
    EXPECT_EQ(destroyed.size(), 1030u);
}

TEST(DeferredDeletion, ShutdownFlushes)
{
    std::vector<int> destroyed;
    ComponentsDatabase db;
    db.start();
    db.pushDeferredDeletion(new CountedUnit(0, &destroyed));
    db.shutdown();
    EXPECT_EQ(destroyed.size(), 1u);
    db.shutdown(); // a second shutdown only flushes
    EXPECT_EQ(destroyed.size(), 1u);
}
