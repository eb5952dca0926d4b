#include "engine/comp/AudioConnectionMap.h"

#include <stdexcept>

namespace OVN::VLTR::COMP {

SignalRecord* AudioConnectionMap::requestBuffer(const ComponentAudioBase* binding, int32_t port, int32_t channelCount,
                                                bool allocate)
{
    if (channelCount < 0)
        throw std::invalid_argument("negative channel count");
    SignalRecord& record = m_ports[{binding, port}];
    record = SignalRecord{};
    record.buffers.assign(static_cast<size_t>(channelCount), nullptr);
    if (allocate) {
        for (float*& channel : record.buffers) {
            m_buffers.push_back(std::make_unique<float[]>(SignalRecord::kBlockFrames));
            channel = m_buffers.back().get();
        }
    }
    return &record;
}

SignalRecord* AudioConnectionMap::findBuffer(const ComponentAudioBase* binding, int32_t port)
{
    auto it = m_ports.find({binding, port});
    return it != m_ports.end() ? &it->second : nullptr;
}

} // namespace OVN::VLTR::COMP
