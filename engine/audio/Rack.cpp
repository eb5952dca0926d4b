#include "engine/audio/Rack.h"

#include "engine/comp/AudioSystemData.h"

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

void Rack::process(OVN::VLTR::COMP::AudioSystemData& span) noexcept
{
    std::unique_lock lock(m_listMutex, std::try_to_lock);
    const int32_t outputs = std::min(span.outputCount, kMainChannels);
    if (!lock.owns_lock()) {
        for (int32_t c = 0; c < outputs; ++c)
            if (span.outputs && span.outputs[c])
                std::fill_n(span.outputs[c] + span.spanOffset, span.spanLength, 0.0f);
        return;
    }
    int32_t remaining = span.spanLength;
    while (remaining > 0) {
        const int32_t n = std::min(remaining, SignalRecord::kBlockFrames);
        for (int32_t c = 0; c < kMainChannels; ++c) {
            const int32_t source = span.inputCount >= 2 ? c : 0;
            const float* in = (span.inputs && span.inputCount > 0) ? span.inputs[source] : nullptr;
            if (in)
                std::copy_n(in + span.spanOffset, n, m_main[static_cast<size_t>(c)].data());
            else
                std::fill_n(m_main[static_cast<size_t>(c)].data(), n, 0.0f);
        }
        if (m_list) {
            m_list->runAudio(n);
            m_list->runControl();
        }
        for (int32_t c = 0; c < outputs; ++c)
            if (span.outputs && span.outputs[c])
                std::copy_n(m_main[static_cast<size_t>(c)].data(), n, span.outputs[c] + span.spanOffset);
        remaining -= n;
        span.spanOffset += n;
    }
    span.framesNotProcessed = 0;
}

} // namespace OVN::VLTR::AUDIO
