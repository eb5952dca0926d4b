#include "sound/browser/VT4BrowserController.h"

#include "engine/database/Database.h"
#include "engine/instrument/VellatoneInstrument.h"
#include "platform/DebugLog.h"
#include "platform/ThreadName.h"
#include "sound/presets/VT4BrowserManager.h"

#include <exception>
#include <system_error>
#include <utility>

namespace OVN::VLTR::GUI {

VT4BrowserController::VT4BrowserController() = default;

VT4BrowserController::~VT4BrowserController()
{
    // A joinable thread must not be destroyed; the manager's shutdown normally stopped it.
    try {
        stopWorker();
    } catch (const std::exception& error) {
        OVN::GP::debugPrint("VT4BrowserController: worker not stopped: %s\n", error.what());
        if (m_worker.joinable())
            m_worker.detach();
    }
}

void VT4BrowserController::connectInstrument()
{
    DB::Database* root = m_manager != nullptr ? m_manager->database() : nullptr;
    auto* instrument = root != nullptr ? dynamic_cast<AUDIO::VellatoneInstrument*>(root->instrument()) : nullptr;
    if (instrument == nullptr)
        return;
    // The item index does not matter: the host learns that the program and its parameters
    // may have changed.
    activePresetChanged.connect(instrument, [instrument](int32_t) { instrument->notifyHostProgramsChanged(-1, -1); });
    activePresetChanged.connect(instrument, [instrument](int32_t) { instrument->markHostUpdatePending(); });
    activePresetChanged.connect(instrument, [instrument](int32_t) { instrument->notifyHostParametersChanged(-1, -1); });
}

void VT4BrowserController::postJob(Job job, Completion completion, const void* owner)
{
    {
        std::lock_guard lock(m_jobMutex);
        m_jobs.push_back(BrowserJob{owner, std::move(job), owner, std::move(completion)});
    }
    m_wake.set();
}

void VT4BrowserController::cancelPending(const void* owner)
{
    std::lock_guard lock(m_jobMutex);
    std::erase_if(m_jobs, [owner](const BrowserJob& job) { return job.jobOwner == owner || job.completionOwner == owner; });
}

size_t VT4BrowserController::pendingJobCount() const
{
    std::lock_guard lock(m_jobMutex);
    return m_jobs.size();
}

void VT4BrowserController::startWorker()
{
    std::lock_guard lock(m_threadMutex);
    m_stop.store(false, std::memory_order_release);
    if (m_worker.joinable())
        return;
    // std::thread reports a thread that cannot be made as resource_unavailable_try_again;
    // the stop request then stays clear and no thread is recorded.
    m_worker = std::thread([this] { workerMain(); });
}

void VT4BrowserController::stopWorker()
{
    std::lock_guard lock(m_threadMutex);
    if (m_stop.exchange(true, std::memory_order_acq_rel))
        return;
    m_wake.set();
    if (!m_worker.joinable())
        return;
    if (m_worker.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    m_worker.join();
    m_worker = std::thread();
}

bool VT4BrowserController::isWorkerRunning() const
{
    std::lock_guard lock(m_threadMutex);
    return m_worker.joinable();
}

void VT4BrowserController::shutdown()
{
    stopWorker();
    {
        std::lock_guard lock(m_jobMutex);
        m_jobs.clear();
    }
    activePresetChanged.disconnectAll();
    presetLoaded.disconnectAll();
}

void VT4BrowserController::runJob(BrowserJob& job)
{
    try {
        if (job.job)
            job.job();
        if (job.completion)
            job.completion();
    } catch (const std::exception& error) {
        OVN::GP::debugPrint("VT4BrowserController: a job failed: %s\n", error.what());
    } catch (...) {
        OVN::GP::debugPrint("VT4BrowserController: a job failed\n");
    }
}

void VT4BrowserController::workerMain()
{
    try {
        OVN::GP::setCurrentThreadName(kWorkerThreadName);
    } catch (const std::exception& error) {
        // An unnamed worker still works.
        OVN::GP::debugPrint("VT4BrowserController: thread not named: %s\n", error.what());
    }
    while (!m_stop.load(std::memory_order_acquire)) {
        BrowserJob job;
        bool taken = false;
        {
            std::lock_guard lock(m_jobMutex);
            if (!m_jobs.empty()) {
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                taken = true;
            }
        }
        if (!taken) {
            m_wake.wait();
            continue;
        }
        // Outside every controller lock.
        runJob(job);
    }
}

} // namespace OVN::VLTR::GUI
