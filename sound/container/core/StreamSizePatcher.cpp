#include "sound/container/core/StreamSizePatcher.h"

#include "sound/container/core/StreamAccess.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

StreamSizePatcher::StreamSizePatcher(GP::Stream& stream, Form form) : m_stream(stream), m_form(form)
{
    const int64_t position = streamPosition(stream);
    m_valid = position >= 0;
    m_start = m_valid ? uint64_t(position) : 0;
    stream.writeUInt64(0);
}

StreamSizePatcher::~StreamSizePatcher()
{
    finish();
}

void StreamSizePatcher::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_valid || !streamGood(m_stream))
        return;
    const int64_t end = streamPosition(m_stream);
    if (end < 0 || uint64_t(end) < m_start + 8)
        return;
    const uint64_t length = uint64_t(end) - m_start;
    if (!seekStream(m_stream, m_start))
        return;
    m_stream.writeUInt64(m_form == Form::Whole ? length : length - 8);
    seekStream(m_stream, uint64_t(end));
}

} // namespace OVN::SOUND
