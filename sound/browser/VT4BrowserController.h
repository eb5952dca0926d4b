#pragma once
// The preset browser controller as far as the preset manager needs it: created and owned by
// the browser manager, it forwards its change notice to the instrument's host notifications
// and runs background jobs (folder scans, the removal of vanished presets) in order on its
// worker thread, which reads the stop request between steps of long jobs.
// Construction, connection, start, stop and shutdown run on the user-interface thread;
// postJob and cancelPending on any thread; jobs and their completions on the worker thread.
// The audio thread reaches it only through the program and bank selection, which do nothing
// while the controller keeps no program list.

#include "engine/instrument/BrowserManager.h"
#include "sound/browser/Signal.h"
#include "sys/thread/AutoResetEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace OVN::PM::MGR {
class VT4BrowserManager;
}

namespace OVN::VLTR::GUI {

class VT4BrowserController : public AUDIO::BrowserController {
public:
    // The result of loading a preset: code 0 to 3 and the path that was tried.
    struct LoadResult {
        bool failed = false;
        int32_t code = 0;
        std::string path;
    };

    // A job returns whether it did its work; the completion runs right after it.
    using Job = std::function<bool()>;
    using Completion = std::function<void()>;

    static constexpr const char* kWorkerThreadName = "VT4BrowserControllerThread";

    VT4BrowserController();
    // Stops the worker thread when it still runs; queued jobs are destroyed without running.
    ~VT4BrowserController() override;
    VT4BrowserController(const VT4BrowserController&) = delete;
    VT4BrowserController& operator=(const VT4BrowserController&) = delete;

    // The owning manager; set once, right after construction.
    void setBrowserManager(PM::MGR::VT4BrowserManager* manager) { m_manager = manager; }
    PM::MGR::VT4BrowserManager* browserManager() const { return m_manager; }

    // Connects the instrument of the manager's root database to activePresetChanged: its
    // program-changed notice, its pending host update and its parameters-changed notice, in
    // this order, keyed by the instrument. Nothing when the manager has no root database or
    // the root has no instrument.
    void connectInstrument();

    // Queues a job (with its completion, which may be empty) for the worker thread and wakes
    // it. The owner is the key by which cancelPending removes it. A job queued while no worker
    // runs waits for the next startWorker.
    void postJob(Job job, Completion completion, const void* owner = nullptr);
    // Removes every queued job of the owner; a running job is not affected.
    void cancelPending(const void* owner);
    size_t pendingJobCount() const;

    // Starts the worker thread unless it runs; clears the stop request.
    void startWorker();
    // Sets the stop request and joins the worker thread, which finishes the job it is running
    // and leaves the rest queued. A second call before the next start does nothing. Throws
    // std::system_error (resource deadlock) when called from a job.
    void stopWorker();
    bool isWorkerRunning() const;
    // The stop request that long jobs read before each step; true from stopWorker until the
    // next startWorker.
    bool isStopRequested() const { return m_stop.load(std::memory_order_acquire); }

    // The manager's shut-down: stops the worker, drops the queued jobs and disconnects the
    // controller's signals.
    void shutdown();

    // AUDIO::BrowserController: no program list is kept here.
    void activateProgram(int32_t /*programNumber*/) override {}
    void selectBank(int32_t /*index*/) override {}

    // Emitted with the database item of the preset that became active.
    Signal<int32_t> activePresetChanged;
    // Emitted at the end of every preset load.
    Signal<> presetLoaded;

private:
    struct BrowserJob {
        const void* jobOwner = nullptr;
        Job job;
        const void* completionOwner = nullptr;
        Completion completion;
    };

    void workerMain();
    // Runs one job and its completion; an error is logged so that the worker keeps serving.
    static void runJob(BrowserJob& job);

    PM::MGR::VT4BrowserManager* m_manager = nullptr;
    sys::thread::AutoResetEvent m_wake;
    mutable std::recursive_mutex m_jobMutex;
    std::deque<BrowserJob> m_jobs;
    mutable std::recursive_mutex m_threadMutex;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
};

} // namespace OVN::VLTR::GUI
