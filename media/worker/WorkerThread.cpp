#include "media/worker/WorkerThread.h"

#include "platform/DebugLog.h"
#include "platform/ThreadName.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ovn::vellatone::media {

namespace {

constexpr const char* kThreadName = "Media Lib Worker";
constexpr const char* kLogChannel = "+Media Lib Worker";

void logFailure(const char* what, const char* reason)
{
    const std::string line = std::string(what) + ": " + reason;
    OVN::GP::DebugLog::write(kLogChannel, line.c_str());
}

uint64_t wholeMilliseconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point stop)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(stop - start).count();
    return elapsed > 0 ? static_cast<uint64_t>(elapsed) : 0;
}

} // namespace

float WorkerThread::smoothedLoad(float load, uint64_t idleMs, uint64_t busyMs)
{
    const float busy = static_cast<float>(busyMs + 1);
    const float idle = static_cast<float>(idleMs + 1);
    return load * 0.9f + busy / (idle + busy) * 0.1f;
}

void WorkerThread::start(void* owner, ServiceFunction service, bool measureLoad)
{
    // A second start would change the owner under the running thread and then wait for a
    // started signal that never comes again.
    if (m_thread.joinable())
        throw std::logic_error("the media worker thread is already running");
    m_owner = owner;
    m_service = service;
    m_measureLoad = measureLoad;
    m_stop.exchange(0);
    // std::thread reports a thread that cannot be made as resource_unavailable_try_again.
    m_thread = std::thread([this] { run(); });
    m_started.wait();
}

void WorkerThread::stop()
{
    m_stop.exchange(1);
    m_wake.set();
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    m_thread.join();
}

void WorkerThread::runService()
{
    // An error of one pass must not end the thread (and with it the process): it is logged and
    // the next wake runs the service step again.
    try {
        m_service(m_owner);
    } catch (const std::exception& error) {
        logFailure("service step failed", error.what());
    } catch (...) {
        logFailure("service step failed", "unknown exception");
    }
}

void WorkerThread::run()
{
    try {
        OVN::GP::setCurrentThreadName(kThreadName);
    } catch (const std::exception& error) {
        logFailure("cannot name the thread", error.what());
    }
    m_started.set();

    using Clock = std::chrono::steady_clock;
    float load = m_load.load(std::memory_order_relaxed);
    // The stop flag is tested before the wait, so the wake that stop() sends still runs the
    // service step once before the thread ends.
    while (m_stop.load() == 0) {
        if (!m_measureLoad) {
            m_wake.wait();
            runService();
            m_done.set();
            continue;
        }
        const Clock::time_point sleepStart = Clock::now();
        m_wake.wait();
        const Clock::time_point workStart = Clock::now();
        runService();
        m_done.set();
        const Clock::time_point workEnd = Clock::now();
        load = smoothedLoad(load, wholeMilliseconds(sleepStart, workStart), wholeMilliseconds(workStart, workEnd));
        m_load.store(load, std::memory_order_relaxed);
    }
}

} // namespace ovn::vellatone::media
