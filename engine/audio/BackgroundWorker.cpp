#include "engine/audio/BackgroundWorker.h"

#include "engine/comp/AudioPassRecord.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace OVN::VLTR::AUDIO {

namespace {
// How long the worker sleeps before it looks at the stop request again.
constexpr std::chrono::milliseconds kIdleSlice{100};
} // namespace

BackgroundWorker::BackgroundWorker() : m_thread([this] { run(); }) {}

BackgroundWorker::~BackgroundWorker()
{
    m_stop.store(true);
    m_event.set();
    m_thread.join();
}

void BackgroundWorker::add(OVN::VLTR::COMP::AudioPassRecord& pass, BackgroundWork& work)
{
    std::lock_guard lock(m_mutex);
    for (const Registration& r : m_registrations)
        if (r.work == &work)
            return;
    m_registrations.push_back({&pass, &work});
}

void BackgroundWorker::remove(BackgroundWork& work)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) { return r.work == &work; });
}

std::string BackgroundWorker::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void BackgroundWorker::run()
{
    OVN::GP::setCurrentThreadName("VT Background");
    while (!m_stop.load()) {
        const bool woken = m_event.waitFor(kIdleSlice);
        if (woken && !m_stop.load())
            runRound();
    }
}

void BackgroundWorker::runRound()
{
    std::lock_guard lock(m_mutex);
    for (const Registration& r : m_registrations) {
        try {
            r.pass->waitForAudioPass();
            r.work->runBackgroundWork();
        } catch (const std::exception& e) {
            if (m_lastError.empty())
                m_lastError = e.what();
        }
        r.pass->endService();
    }
    m_rounds.fetch_add(1);
}

} // namespace OVN::VLTR::AUDIO
