#include "tdsp/util/FFTPool.h"

#include "tdsp/util/FFTSpec.h"

#include <mutex>

namespace Util {

FFTPool::FFTPool(String name)
    : m_name(std::move(name))
    , m_lockName(String("%1 Critical Section").arg(m_name))
{
}

FFTPool::~FFTPool()
{
    for (auto& slot : m_specs)
        delete slot.load(std::memory_order_relaxed);
}

std::unique_ptr<FFTSpec> FFTPool::makeFFTSpec(unsigned order)
{
    return std::make_unique<FFTSpec>(order);
}

FFTSpec* FFTPool::getFFTSpec(unsigned order)
{
    if (order >= kNumOrders)
        return nullptr;
    if (FFTSpec* spec = m_specs[order].load(std::memory_order_acquire))
        return spec;
    std::lock_guard<CriticalSection> guard(m_lock);
    FFTSpec* spec = m_specs[order].load(std::memory_order_acquire);
    if (spec == nullptr) {
        std::unique_ptr<FFTSpec> made = makeFFTSpec(order);
        if (m_work.size() < made->workSize()) {
            m_work.resize(made->workSize(), 0);
            m_workStart.store(m_work.data(), std::memory_order_release);
        }
        spec = made.release();
        m_specs[order].store(spec, std::memory_order_release);
    }
    return spec;
}

void FFTPool::prepareOrder(unsigned order)
{
    if (order >= kNumOrders)
        return;
    getFFTSpec(order);
    m_prepared.fetch_or(std::uint32_t{1} << order, std::memory_order_acq_rel);
}

} // namespace Util
