#pragma once
// A stream that carries its own file storage: construct, open the storage, read or write,
// close. Used by one thread at a time.

#include "platform/FileStorage.h"
#include "platform/Stream.h"

namespace OVN::GP {

template <class StreamType>
class FileStreamBase : public StreamType {
public:
    FileStreamBase() { this->setStorage(&m_file); }
    ~FileStreamBase() override
    {
        if (m_file.state() != kStateClosed)
            m_file.close();
    }
    FileStreamBase(const FileStreamBase&) = delete;
    FileStreamBase& operator=(const FileStreamBase&) = delete;

    FileStorage& file() { return m_file; }
    bool open(const std::u16string& path, int32_t mode, int32_t lockMode = kLockNone)
    {
        return m_file.open(path, mode, lockMode);
    }
    // Closes the embedded storage and points the stream back at it.
    void close()
    {
        if (m_file.state() != kStateClosed)
            m_file.close();
        this->setStorage(&m_file);
    }

protected:
    FileStorage m_file;
};

class FileStream : public FileStreamBase<Stream> {
public:
    FileStream() = default;
};

} // namespace OVN::GP
