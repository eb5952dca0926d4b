#include "engine/audio/BackgroundWorker.h"

#include "engine/audio/Rack.h"
#include "platform/ThreadName.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace OVN::VLTR::AUDIO {

BackgroundWorker::BackgroundWorker(Rack& owner) : m_owner(owner)
{
    m_thread = std::thread([this] { run(); });
    m_threadId.store(m_thread.get_id());
}

BackgroundWorker::~BackgroundWorker()
{
    if (m_thread.joinable() && !isWorkerThread())
        stop();
    else if (m_thread.joinable())
        m_thread.detach();
}

void BackgroundWorker::stop()
{
    if (isWorkerThread())
        throw std::logic_error("the background worker cannot stop itself");
    m_stop.store(true);
    m_wakeEvent.set();
    if (m_thread.joinable())
        m_thread.join();
}

std::string BackgroundWorker::firstError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_firstError;
}

void BackgroundWorker::recordError(const char* what)
{
    m_failures.fetch_add(1);
    std::lock_guard lock(m_errorMutex);
    if (m_firstError.empty()) {
        m_firstError = what;
        std::fprintf(stderr, "Audio background worker: %s\n", what);
    }
}

void BackgroundWorker::run()
{
    m_threadId.store(std::this_thread::get_id());
    try {
        OVN::GP::setCurrentThreadName("Audio Background Worker");
    } catch (const std::exception&) {
        // A thread without a name works all the same.
    }
    while (!m_stop.load()) {
        m_wakeEvent.wait();
        if (m_stop.load())
            break;
        // An error must not end the worker (nor, leaving its thread, the host): it is
        // recorded and the worker waits for the next wake-up.
        try {
            if (!m_owner.services().isApplicationQuitting())
                m_owner.serveBackgroundUnits(m_stop);
        } catch (const std::exception& e) {
            recordError(e.what());
        } catch (...) {
            recordError("unknown error");
        }
        m_passes.fetch_add(1);
    }
}

} // namespace OVN::VLTR::AUDIO
