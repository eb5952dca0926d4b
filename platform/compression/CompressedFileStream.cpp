#include "platform/compression/CompressedFileStream.h"

namespace OVN::GP {

CompressedFileStream::CompressedFileStream()
{
    // The file-stream base points the stream at the file; the stream reads the document.
    setStorage(&m_compressed);
}

CompressedFileStream::~CompressedFileStream()
{
    if (m_compressed.isOpen() || m_file.isOpen())
        close();
}

bool CompressedFileStream::open(const std::u16string& path, int32_t mode, std::string_view name,
                                uint32_t version)
{
    // A document still open gets its last chunk ended before its file is let go.
    if (m_compressed.isOpen() || m_file.isOpen())
        close();
    if (!m_file.open(path, mode, kLockNone))
        return false;
    m_compressed.attach(&m_file, name, version, false);
    setByteOrder(m_compressed.byteOrder());
    const int32_t state = m_compressed.state();
    return state != kStateClosed && state != kStateError;
}

void CompressedFileStream::close()
{
    m_compressed.close();
    if (m_file.state() != kStateClosed)
        m_file.close();
}

} // namespace OVN::GP
