#include "platform/compression/CompressedMemoryStream.h"

namespace OVN::GP {

CompressedMemoryStream::CompressedMemoryStream()
{
    // The memory-stream base points the stream at its memory block; the stream reads the
    // document.
    setStorage(&m_compressed);
}

CompressedMemoryStream::~CompressedMemoryStream() { close(); }

bool CompressedMemoryStream::open(Stream& source, std::string_view name, uint32_t version)
{
    IStorage* outer = source.storage();
    if (!outer)
        return false;
    // A document still open gets its last chunk ended first.
    if (m_compressed.isOpen())
        close();
    m_compressed.attach(outer, name, version, false);
    setByteOrder(m_compressed.byteOrder());
    const int32_t state = m_compressed.state();
    return state != kStateClosed && state != kStateError;
}

void CompressedMemoryStream::close()
{
    m_compressed.close();
    m_memory.close();
}

} // namespace OVN::GP
