#include "media/wave/WaveStreamTools.h"

#include "media/wave/StreamedChunk.h"
#include "media/wave/WaveFormatChunk.h"
#include "media/wave/WaveSampleConverter.h"

namespace OVN::MEDIA::DETAIL {

uint64_t WaveStreamTools::bytesPerFrame() const
{
    if (m_formatChunk == nullptr || m_converter == nullptr)
        return 0;
    return uint64_t(m_formatChunk->channels) * m_converter->bytesPerSample;
}

void WaveStreamTools::resetTools()
{
    m_chunks.clear();
    m_dataChunk = nullptr;
    m_formatChunk = nullptr;
    m_converter = nullptr;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

} // namespace OVN::MEDIA::DETAIL
