// Undoable deletions whose history entries the undo buffer's worker drops while the editing
// thread keeps deleting and flushing: the worker removes the units' controls under the
// real-time control database's lock and queues the units, the editing thread frees them.

#include "support/ContainerUnitFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace vt_test;

TEST(ComponentsDatabaseThreads, WorkerQueuesDroppedDeletionsWhileTheEditorFlushes)
{
    destroyedUnits().clear();
    UndoRoot root;
    root.buffer().setMaxEntries(1);
    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        auto* unit = new LabelledUnit(2000);
        root.adopt(unit);
        unit->configure();
        root.components.deleteComponent(unit, true, true, nullptr);
        if (i % 7 == 0)
            root.components.flushDeferredDeletions();
    }
    // Every entry but the last has left the history by the end of two whole trim passes.
    auto& worker = root.buffer().worker();
    worker.doneEvent().tryWait();
    for (int i = 0; i < 2; ++i) {
        worker.wake();
        ASSERT_TRUE(worker.doneEvent().waitFor(std::chrono::seconds(10)));
    }
    root.components.flushDeferredDeletions();
    EXPECT_EQ(destroyedUnits().size(), static_cast<size_t>(kRounds - 1));
    root.buffer().clearHistory();
    root.components.flushDeferredDeletions();
    EXPECT_EQ(destroyedUnits().size(), static_cast<size_t>(kRounds));
}

} // namespace
