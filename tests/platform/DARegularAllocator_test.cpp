#include "platform/DARegularAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts the raw blocks the pool takes and gives back.
class CountingPool : public OVN::GP::DA::RegularAllocator {
public:
    CountingPool(size_t objectSize, size_t baseChunkCapacity, int* liveCounter = nullptr)
        : RegularAllocator(objectSize, baseChunkCapacity), m_liveCounter(liveCounter ? liveCounter : &live) {}
    ~CountingPool() override { releaseAllChunks(); }
    int live = 0;
    int taken = 0;

protected:
    void* allocateRaw(size_t bytes) override {
        ++*m_liveCounter;
        ++taken;
        return RegularAllocator::allocateRaw(bytes);
    }
    void releaseRaw(void* memory) override {
        if (memory)
            --*m_liveCounter;
        RegularAllocator::releaseRaw(memory);
    }

private:
    int* m_liveCounter;
};

TEST(DARegularAllocator, ElementsAreDistinctAndKeepTheirContents) {
    CountingPool pool(40, 4);
    std::vector<unsigned char*> elements;
    for (int i = 0; i < 30; ++i) {
        auto* p = static_cast<unsigned char*>(pool.allocate());
        std::memset(p, i, 40);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        elements.push_back(p);
    }
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 40; ++k)
            ASSERT_EQ(elements[i][k], i);
    EXPECT_EQ(std::set<unsigned char*>(elements.begin(), elements.end()).size(), 30u);
}

TEST(DARegularAllocator, AnEmptiedChunkGoesBackExceptTheFirst) {
    CountingPool pool(16, 2);
    EXPECT_EQ(pool.bytesHeld(), 0u);

    void* a = pool.allocate();
    void* b = pool.allocate(); // first chunk (2 slots) full
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(pool.nextChunkCapacity(), 4u);
    void* c = pool.allocate(); // second chunk, 4 slots
    EXPECT_EQ(pool.chunkCount(), 2u);
    EXPECT_EQ(pool.nextChunkCapacity(), 8u);
    const size_t held = pool.bytesHeld();

    pool.release(c); // the second chunk empties and is given back
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(pool.live, 1);
    EXPECT_LT(pool.bytesHeld(), held);
    EXPECT_EQ(pool.nextChunkCapacity(), 2u); // back to the base after a large chunk went

    pool.release(a);
    pool.release(b); // the first chunk stays even when empty
    EXPECT_EQ(pool.chunkCount(), 1u);
    EXPECT_EQ(pool.live, 1);

    // Its slots are reused before any new chunk is taken.
    pool.allocate();
    pool.allocate();
    EXPECT_EQ(pool.taken, 2);
}

TEST(DARegularAllocator, AFullChunkWithAFreedSlotIsUsedAgain) {
    CountingPool pool(8, 2);
    void* a = pool.allocate();
    pool.allocate();
    for (int i = 0; i < 4; ++i)
        pool.allocate(); // the second chunk (4 slots) fills up
    EXPECT_EQ(pool.taken, 2);
    pool.release(a); // the full first chunk has a free slot again
    EXPECT_EQ(pool.allocate(), a);
    EXPECT_EQ(pool.taken, 2);
}

TEST(DARegularAllocator, ReleasingNullIsIgnoredAndDestructionFreesEverything) {
    int live = 0;
    {
        CountingPool pool(32, 3, &live);
        pool.release(nullptr);
        for (int i = 0; i < 20; ++i)
            pool.allocate();
        EXPECT_GT(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(DARegularAllocator, GlobalPoolIsSharedAcrossThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            std::vector<void*> held;
            for (int i = 0; i < 500; ++i) {
                void* p = OVN::GP::allocateFromGlobalPool();
                std::memset(p, i, OVN::GP::kGlobalPoolObjectSize);
                held.push_back(p);
            }
            for (void* p : held)
                OVN::GP::releaseToGlobalPool(p);
        });
    }
    for (auto& thread : threads)
        thread.join();
    OVN::GP::releaseToGlobalPool(nullptr);
}

} // namespace
