#include "support/FakeElementHost.h"

#include "tdsp/dispatcher/PooledFloatBuffer.h"
#include "tdsp/element/ChannelConfig.h"
#include "tdsp/util/FFTPool.h"
#include "tdsp/util/FFTSpec.h"
#include "tdsp/util/String.h"
#include "tdsp/util/TaskQueue.h"
#include "tdsp/wrapper/TestableElementHostImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace {

using tdsp_test::FakeElementHost;
using TestableDSPElementWrapper::TestableElementHostImpl;

TEST(ElementHost, DefaultsOfAHostThatOverridesOnlyTheRequiredOperations)
{
    FakeElementHost host;
    DSP::ElementHost& base = host;
    EXPECT_EQ(base.GetMaxBlockSize(), 8192u);
    EXPECT_FALSE(base.IsBusRequestOverridden());
    EXPECT_FALSE(base.ReservedQueryA());
    EXPECT_EQ(base.ReservedQueryB(), 0u);
    EXPECT_EQ(base.ReservedQueryC(), 0u);
    EXPECT_EQ(base.ReservedQueryE(), 0u);
    for (auto answer : {base.ReservedOptionalA(), base.ReservedOptionalB(), base.ReservedOptionalC(),
                        base.ReservedOptionalD(), base.ReservedOptionalE(), base.ReservedOptionalF(),
                        base.ReservedOptionalG(), base.ReservedOptionalH()})
        EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(base.ReservedOptionalI().has_value());

    DSP::HostTimelineInfo info{7u, 1234u, 9u};
    const DSP::HostTimelineInfo before = info;
    base.GetHostInfo(info);
    EXPECT_EQ(info, before);

    std::uint16_t sixteen = 77;
    std::optional<std::uint32_t> out = 5u;
    std::optional<std::uint32_t> in = 6u;
    base.ReservedOptionalPairA(sixteen, out, in);
    EXPECT_EQ(sixteen, 0u);
    EXPECT_FALSE(in.has_value());
    EXPECT_FALSE(out.has_value());
    out = 5u;
    in = 6u;
    base.ReservedOptionalPairB(out, in);
    EXPECT_FALSE(in.has_value());
    EXPECT_FALSE(out.has_value());

    // Both pool views reach the same host.
    DSP::ProcessingMemoryPool* memory = &host;
    DSP::ProcessingFFTPool* fft = &host;
    EXPECT_EQ(static_cast<DSP::ElementHost*>(memory), &base);
    EXPECT_EQ(static_cast<DSP::ElementHost*>(fft), &base);
}

// A pool that hands out blocks starting at a chosen offset from an 8-aligned address, to see
// how the buffer aligns its data inside the block.
class OffsetPool : public DSP::ProcessingMemoryPool {
public:
    explicit OffsetPool(std::uintptr_t offset) : m_offset(offset) {}
    void ReserveMemory(std::uint32_t) override {}
    void* AllocateMemory(std::uint32_t bytes) override
    {
        asked.push_back(bytes);
        storage.assign(bytes + 16, 0);
        return storage.data() + m_offset;
    }
    void FreeMemory(void* block, std::uint32_t bytes) override
    {
        EXPECT_EQ(block, storage.data() + m_offset);
        given.push_back(bytes);
    }
    std::uint32_t GetUsedMemory() override { return 0; }

    std::vector<std::uint32_t> asked;
    std::vector<std::uint32_t> given;
    std::vector<std::uint8_t> storage;

private:
    std::uintptr_t m_offset;
};

TEST(PooledFloatBuffer, AsksTheExactSizeAlignsInsideTheBlockAndGivesItBack)
{
    struct Case {
        std::uintptr_t offset;
        std::uint32_t count;
    };
    for (const Case c : {Case{0, 10}, Case{1, 10}, Case{2, 3}, Case{3, 1}, Case{5, 64}}) {
        OffsetPool pool(c.offset);
        {
            DSP::PooledFloatBuffer buffer(&pool, c.count);
            ASSERT_EQ(pool.asked, std::vector<std::uint32_t>{c.count * 4 + 4});
            const auto start = reinterpret_cast<std::uintptr_t>(pool.storage.data() + c.offset);
            const auto data = reinterpret_cast<std::uintptr_t>(buffer.data());
            EXPECT_EQ(data % 4, 0u) << c.offset;
            EXPECT_GE(data, start);
            EXPECT_LE(data + c.count * 4, start + c.count * 4 + 4);
            EXPECT_EQ(buffer.count(), c.count);
            EXPECT_TRUE(pool.given.empty());
        }
        EXPECT_EQ(pool.given, std::vector<std::uint32_t>{c.count * 4 + 4});
    }
}

TEST(PooledFloatBuffer, PointerListsUseEightByteElements)
{
    OffsetPool pool(4);
    {
        DSP::PooledPointerBuffer pointers(&pool, 3);
        EXPECT_EQ(pool.asked, std::vector<std::uint32_t>{3 * 8 + 8});
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointers.data()) % 8, 0u);
    }
    EXPECT_EQ(pool.given, std::vector<std::uint32_t>{3 * 8 + 8});
}

TEST(PooledFloatBuffer, CountZeroTakesNothingAndNullPoolUsesTheHeap)
{
    OffsetPool pool(0);
    {
        DSP::PooledFloatBuffer empty(&pool, 0);
        EXPECT_EQ(empty.data(), nullptr);
    }
    EXPECT_TRUE(pool.asked.empty());
    EXPECT_TRUE(pool.given.empty());

    DSP::PooledFloatBuffer heap(nullptr, 100);
    ASSERT_NE(heap.data(), nullptr);
    for (unsigned i = 0; i < 100; ++i)
        heap.data()[i] = static_cast<float>(i);
    EXPECT_EQ(heap.data()[99], 99.0f);
}

TEST(TestableElementHost, ArenaServesInOrderFallsBackToTheHeapAndReclaimsInReverse)
{
    TestableElementHostImpl host;
    EXPECT_EQ(host.memoryPoolName(), String("PluginMemoryPool"));
    EXPECT_EQ(host.GetLock().GetName(), String("ElementHostImpl"));
    host.ReserveMemory(100);
    EXPECT_EQ(host.arenaSize(), 100u);
    host.ReserveMemory(50); // never shrinks
    EXPECT_EQ(host.arenaSize(), 100u);

    void* a = host.AllocateMemory(40);
    void* b = host.AllocateMemory(44);
    EXPECT_EQ(static_cast<std::uint8_t*>(b), static_cast<std::uint8_t*>(a) + 40);
    EXPECT_EQ(host.GetUsedMemory(), 84u);
    void* heap = host.AllocateMemory(20); // 16 bytes left: from the heap
    EXPECT_EQ(host.GetUsedMemory(), 84u);
    host.ReserveMemory(1000); // blocks are out: the arena must not move
    EXPECT_EQ(host.arenaSize(), 100u);
    host.FreeMemory(heap, 20);
    EXPECT_EQ(host.GetUsedMemory(), 84u);
    host.FreeMemory(b, 44);
    EXPECT_EQ(host.GetUsedMemory(), 40u);
    host.FreeMemory(a, 40);
    EXPECT_EQ(host.GetUsedMemory(), 0u);
    host.ReserveMemory(1000);
    EXPECT_EQ(host.arenaSize(), 1000u);

    // Pooled buffers taken from the host in a nest leave it empty again.
    {
        DSP::PooledFloatBuffer samples(&host, 16);
        DSP::PooledPointerBuffer pointers(&host, 2);
        EXPECT_EQ(host.GetUsedMemory(), 16u * 4 + 4 + 2 * 8 + 8);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointers.data()) % 8, 0u);
    }
    EXPECT_EQ(host.GetUsedMemory(), 0u);
}

TEST(TestableElementHost, FixedAnswersFlagOwnerAndTimeline)
{
    TestableElementHostImpl host;
    EXPECT_TRUE(host.ReservedQueryD());
    EXPECT_TRUE(host.GetFlag());
    host.SetFlag(0);
    EXPECT_FALSE(host.GetFlag());
    EXPECT_TRUE(host.IsNotOwnerThread());
    host.SetOwnerThread();
    EXPECT_FALSE(host.IsNotOwnerThread());
    ASSERT_NE(host.GetTaskQueue(), nullptr);
    EXPECT_EQ(host.GetMaxBlockSize(), 8192u);

    DSP::HostTimelineInfo info;
    host.GetHostInfo(info);
    EXPECT_EQ(info, DSP::HostTimelineInfo{});
    host.SetHostInfo({1u, 48000u, std::nullopt});
    host.GetHostInfo(info);
    EXPECT_EQ(info.samplePosition, std::optional<std::uint64_t>(48000u));
}

TEST(TestableElementHost, ProcessingStaysActiveForAGraceTimeAfterTheLastCall)
{
    TestableElementHostImpl host;
    EXPECT_FALSE(host.IsProcessingActive());
    host.SetProcessing(true);
    EXPECT_TRUE(host.IsProcessingActive());
    host.SetProcessing(false);
    EXPECT_TRUE(host.IsProcessingActive()); // within 2500 ms of the last call
}

TEST(FFTPool, OrdersBeyondTheTableAreIgnoredAndCreateNothing)
{
    TestableElementHostImpl host;
    EXPECT_EQ(host.fftPool().lockName(), String("PluginFFTPool Critical Section"));
    EXPECT_EQ(host.GetFFTSpec(32), nullptr);
    EXPECT_EQ(host.GetFFTSpec(100), nullptr);
    host.PrepareFFTOrder(32);
    EXPECT_EQ(host.GetFFTWorkBuffer(), nullptr);
    EXPECT_EQ(host.fftPool().preparedMask(), 0u);

    host.PrepareFFTOrder(3);
    EXPECT_EQ(host.fftPool().preparedMask(), 1u << 3);
    ASSERT_NE(host.GetFFTWorkBuffer(), nullptr);
    Util::FFTSpec* spec = host.GetFFTSpec(3);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(host.GetFFTSpec(3), spec); // made once
    EXPECT_EQ(spec->size(), 8u);
    // Asking for an order makes it but does not mark it prepared.
    ASSERT_NE(host.GetFFTSpec(6), nullptr);
    EXPECT_EQ(host.fftPool().preparedMask(), 1u << 3);
}

TEST(FFTPool, TransformsGiveThePackedSpectrumAndTheScaledInverse)
{
    Util::FFTPool pool("Test");
    for (unsigned order : {0u, 1u, 5u, 10u}) {
        Util::FFTSpec* spec = pool.getFFTSpec(order);
        ASSERT_NE(spec, nullptr);
        const std::size_t n = spec->size();
        std::vector<float> input(n);
        for (std::size_t i = 0; i < n; ++i)
            input[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) + 0.25 * static_cast<double>(i % 3));
        std::vector<float> spectrum(n + 2);
        spec->forward(input.data(), spectrum.data(), pool.workBuffer());
        for (std::size_t k = 0; k <= n / 2; ++k) {
            std::complex<double> sum;
            for (std::size_t i = 0; i < n; ++i)
                sum += static_cast<double>(input[i]) * std::polar(1.0, -2.0 * M_PI * double(k * i) / double(n));
            EXPECT_NEAR(spectrum[2 * k], sum.real(), 1e-3 * double(n)) << order << " " << k;
            EXPECT_NEAR(spectrum[2 * k + 1], sum.imag(), 1e-3 * double(n)) << order << " " << k;
        }
        // In place: the inverse divides by N and gives the input back.
        spec->inverse(spectrum.data(), spectrum.data(), pool.workBuffer());
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_NEAR(spectrum[i], input[i], 1e-4) << order << " " << i;
    }
}

TEST(TdspString, ArgNumberAndOrdering)
{
    struct Case {
        const char* text;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"%1->%1", "4", "4->%1"},
        {"Running %1%2", "Gain", "Running Gain%2"},
        {"a %2 b %1", "X", "a %2 b X"},
        {"no placeholder", "!", "no placeholder!"},
        {" %1", "3", " 3"},
        {"%", "x", "%x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.text).arg(c.argument), String(c.expected)) << c.text;
    EXPECT_EQ(String("%1->%1").arg("4").arg("4"), String("4->4"));
    EXPECT_EQ(String::number(0), String("0"));
    EXPECT_EQ(String::number(4294967295u), String("4294967295"));
    EXPECT_EQ(String::number(7, {3, true}), String("007"));
    EXPECT_EQ(String::number(7, {3, false}), String("7"));
    EXPECT_EQ(String(nullptr), String());
    EXPECT_LT(String("ab"), String("abc"));
    EXPECT_LT(String("B"), String("a"));
    EXPECT_NE(String("Gain"), String("gain"));
}

TEST(TaskQueue, CallbackPriorityFollowsTheLevel)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 1}, {-1, 1}};
    for (auto [level, priority] : cases)
        EXPECT_EQ(Util::TaskQueue({0, false, level}).callbackPriority(), priority) << level;
    EXPECT_TRUE(Util::TaskQueue().isModeZero());
    EXPECT_FALSE(Util::TaskQueue({1, false, 2}).isModeZero());
}

TEST(ChannelConfig, ChannelCounts)
{
    const std::pair<std::uint32_t, unsigned> cases[] = {
        {0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}, {38, 3}, {5, 4}, {6, 4}, {7, 5}, {39, 5},
        {8, 6}, {40, 6}, {41, 6}, {42, 6}, {9, 7}, {10, 7}, {43, 7}, {12, 8}, {13, 8}, {44, 8},
        {11, 9}, {46, 9}, {14, 10}, {45, 10}, {15, 3}, {36, 24}, {37, 0}, {47, 0}, {1000, 0}};
    for (auto [id, channels] : cases)
        EXPECT_EQ(DSP::GetNumChannels(static_cast<DSP::ChannelConfig>(id)), channels) << id;
}

} // namespace
