#include "engine/audio/Rack.h"

#include <algorithm>

namespace OVN::VLTR::AUDIO {

using OVN::VLTR::COMP::SignalRecord;

Rack::Rack(bool withBackgroundWorker)
{
    for (auto& channel : m_main)
        m_mainRecord.buffers.push_back(channel.data());
    if (withBackgroundWorker)
        m_worker = std::make_unique<BackgroundWorker>();
}

Rack::~Rack()
{
    // The worker goes first: it must not wait on units whose list is gone. The list is freed
    // without telling its units, which may be gone already.
    m_worker.reset();
}

void Rack::rebuildProcessList(const std::vector<OVN::VLTR::COMP::Component*>& units,
                              OVN::VLTR::TimeInfoBroadcaster* broadcaster)
{
    std::unique_ptr<ProcessList> list = ProcessList::build(units, &m_mainRecord);
    install(std::move(list));
    // Units in both lists left the chain with the old one and enter it again here.
    m_broadcaster = broadcaster;
    m_list->enterChain(m_broadcaster);
}

void Rack::clearProcessList()
{
    install(nullptr);
}

void Rack::install(std::unique_ptr<ProcessList> list)
{
    {
        std::lock_guard lock(m_listMutex);
        m_list.swap(list);
    }
    // list now holds the replaced one, which the audio thread can no longer reach.
    if (list)
        list->drop(m_broadcaster);
}

bool Rack::process(int32_t frames) noexcept
{
    std::unique_lock lock(m_listMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (!m_list)
        return true;
    while (frames > 0) {
        const int32_t span = std::min(frames, SignalRecord::kBlockFrames);
        m_list->runAudio(span);
        m_list->runControl();
        frames -= span;
    }
    return true;
}

} // namespace OVN::VLTR::AUDIO
