#include "platform/AtomicRegularAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

using OVN::GP::Atomic::RegularAllocator;

namespace {

uintptr_t address(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(AtomicRegularAllocator, StrideAndOffsetFollowSizeAndAlignment) {
    struct Case {
        size_t size;
        int32_t flags;
        size_t stride;
        size_t offset;
    };
    const Case cases[] = {
        {56, 0, 64, 8},
        {56, RegularAllocator::kAlign32, 96, 32},
        {0, 0, 8, 8},
        {1, 0, 16, 8},
        {64, 0, 72, 8},
        {0, RegularAllocator::kAlign32, 32, 32},
        {33, RegularAllocator::kAlign32, 96, 32},
    };
    for (const Case& c : cases) {
        RegularAllocator pool(c.size, 4, 0, c.flags);
        EXPECT_EQ(pool.stride(), c.stride) << "size " << c.size << " flags " << c.flags;
        EXPECT_EQ(pool.elementOffset(), c.offset) << "size " << c.size << " flags " << c.flags;
    }
}

TEST(AtomicRegularAllocator, ServesTheFirstBlockThenGrowsByTheGrowCount) {
    RegularAllocator pool(56, 2, 3);
    EXPECT_EQ(pool.growCount(), 3u);
    EXPECT_EQ(pool.blockCount(), 1u);
    void* a = pool.allocate();
    void* b = pool.allocate();
    EXPECT_EQ(address(b) - address(a), pool.stride()); // slots come in address order
    EXPECT_EQ(pool.blockCount(), 1u);

    void* c = pool.allocate();
    EXPECT_EQ(pool.blockCount(), 2u);
    void* d = pool.allocate();
    void* e = pool.allocate();
    EXPECT_EQ(address(d) - address(c), pool.stride());
    EXPECT_EQ(address(e) - address(d), pool.stride());
    EXPECT_EQ(pool.blockCount(), 2u);
    pool.allocate();
    EXPECT_EQ(pool.blockCount(), 3u);
}

TEST(AtomicRegularAllocator, GrowCountZeroMeansTheInitialCount) {
    RegularAllocator pool(16, 7, 0);
    EXPECT_EQ(pool.growCount(), 7u);
}

TEST(AtomicRegularAllocator, ReleasedElementComesBackFirst) {
    RegularAllocator pool(24, 4);
    void* a = pool.allocate();
    void* b = pool.allocate();
    pool.release(a);
    pool.release(b);
    EXPECT_EQ(pool.allocate(), b);
    EXPECT_EQ(pool.allocate(), a);
}

TEST(AtomicRegularAllocator, ElementsAreDistinctUsableAndAligned) {
    for (int32_t flags : {0, RegularAllocator::kAlign32}) {
        RegularAllocator pool(40, 3, 5, flags);
        std::vector<unsigned char*> elements;
        for (int i = 0; i < 50; ++i) {
            auto* p = static_cast<unsigned char*>(pool.allocate());
            std::memset(p, i, 40);
            if (flags)
                EXPECT_EQ(address(p) % 32, 0u);
            else
                EXPECT_EQ(address(p) % 8, 0u);
            elements.push_back(p);
        }
        // Writing a whole element never reaches a neighbour (nor its link word).
        for (int i = 0; i < 50; ++i)
            for (int k = 0; k < 40; ++k)
                ASSERT_EQ(elements[i][k], i) << "element " << i << " byte " << k;
        for (auto* p : elements)
            pool.release(p);
        EXPECT_EQ(pool.blockCount(), 1u + (50 - 3 + 4) / 5);
    }
}

TEST(AtomicRegularAllocator, EmptyPoolThatCannotGrowThrowsBadAllocation) {
    RegularAllocator pool(16, 0, 0);
    try {
        pool.allocate();
        FAIL() << "expected std::bad_alloc";
    } catch (const std::bad_alloc& error) {
        EXPECT_EQ(std::string(error.what()), "bad allocation");
    }
    // It recovers once a block is added.
    EXPECT_TRUE(pool.allocateBlock(2));
    EXPECT_NE(pool.allocate(), nullptr);
}

TEST(AtomicRegularAllocator, RefusesABlockWhoseSizeOverflows) {
    RegularAllocator pool(16, 1);
    EXPECT_FALSE(pool.allocateBlock(SIZE_MAX / 8));
    EXPECT_EQ(pool.blockCount(), 1u);
}

} // namespace
