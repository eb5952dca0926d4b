#pragma once
// A pool of FFT transform records, one per order 0 to 31, shared by every element of a host,
// with one work buffer large enough for every record made so far. Orders are prepared on the
// control side; the audio side finds prepared records without waiting (records are published
// through atomics and made only under the pool's lock).

#include "tdsp/util/CriticalSection.h"
#include "tdsp/util/String.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Util {

class FFTSpec;

class FFTPool {
public:
    static constexpr unsigned kNumOrders = 32;

    explicit FFTPool(String name);
    ~FFTPool();
    FFTPool(const FFTPool&) = delete;
    FFTPool& operator=(const FFTPool&) = delete;

    // A new record for 2^order points, owned by the caller.
    static std::unique_ptr<FFTSpec> makeFFTSpec(unsigned order);

    // Makes the record of the order under the lock when it is missing and marks the order as
    // prepared; orders of 32 or more are ignored.
    void prepareOrder(unsigned order);
    // The record of the order, made on first use; null for an order of 32 or more.
    FFTSpec* getFFTSpec(unsigned order);
    // The shared work buffer; null while no record exists.
    std::uint8_t* workBuffer() const { return m_workStart.load(std::memory_order_acquire); }
    std::uint32_t preparedMask() const { return m_prepared.load(std::memory_order_acquire); }

    const String& name() const { return m_name; }
    const String& lockName() const { return m_lockName; }

private:
    String m_name;
    String m_lockName;
    CriticalSection m_lock;
    std::array<std::atomic<FFTSpec*>, kNumOrders> m_specs{};
    std::vector<std::uint8_t> m_work;
    std::atomic<std::uint8_t*> m_workStart{nullptr};
    std::atomic<std::uint32_t> m_prepared{0};
};

} // namespace Util
