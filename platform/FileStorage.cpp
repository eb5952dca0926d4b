#include "platform/FileStorage.h"

#include "platform/TextConversion.h"

#include <cerrno>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OVN::GP {

FileStorage::~FileStorage()
{
    if (m_state != kStateClosed)
        close();
}

bool FileStorage::open(const std::u16string& path, int32_t mode, int32_t lockMode)
{
    if (m_state != kStateClosed)
        close();

    const std::string nativePath = wideToUtf8(path);
    struct stat info {};
    const bool exists = ::stat(nativePath.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return false;

    const char* openMode = nullptr;
    switch (mode) {
    case kModeRead:
        if (exists && S_ISDIR(info.st_mode))
            return false;
        openMode = "rb";
        break;
    case kModeWrite:
        openMode = "wb";
        break;
    case kModeReadWrite:
        openMode = exists ? "r+b" : "w+b";
        break;
    default:
        return false;
    }

    std::FILE* file = std::fopen(nativePath.c_str(), openMode);
    if (!file) {
        m_state = kStateError;
        return false;
    }

    if (lockMode == kLockExclusiveNoWait || lockMode == kLockExclusiveWait) {
        // A whole-file lock between processes, held until close.
        const int operation = LOCK_EX | (lockMode == kLockExclusiveNoWait ? LOCK_NB : 0);
        int result;
        do {
            result = ::flock(::fileno(file), operation);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            std::fclose(file);
            m_state = kStateError;
            return false;
        }
    }

    m_file = file;
    m_locked = lockMode != kLockNone;
    m_mode = mode;
    m_state = kStateGood;
    m_path = path;
    m_lastOp = LastOp::None;
    try {
        m_size = std::filesystem::file_size(std::filesystem::path(nativePath));
    } catch (...) {
        close(); // never leave the file open behind an escaping error
        throw;
    }
    return true;
}

void FileStorage::close()
{
    if (m_state == kStateClosed)
        return;
    if (m_file) {
        if (m_locked) {
            std::fflush(m_file);
            ::flock(::fileno(m_file), LOCK_UN);
        }
        std::fclose(m_file);
    }
    m_mode = 0;
    m_state = kStateClosed;
    m_file = nullptr;
    m_size = 0;
    m_path.clear();
    m_locked = false;
    m_lastOp = LastOp::None;
}

void FileStorage::switchTo(LastOp op)
{
    // The C library needs a positioning call between a read and a write on one stream.
    if (m_lastOp != LastOp::None && m_lastOp != op)
        ::fseeko(m_file, 0, SEEK_CUR);
    m_lastOp = op;
}

uint64_t FileStorage::read(void* destination, uint64_t count)
{
    if (!good() || !m_file)
        return 0;
    switchTo(LastOp::Read);
    const size_t delivered = std::fread(destination, 1, count, m_file);
    if (delivered < count) {
        m_state = kStateError;
        return delivered;
    }
    m_state = std::feof(m_file) ? kStateEnd : kStateGood;
    return count;
}

uint64_t FileStorage::write(const void* source, uint64_t count)
{
    if (!good() || !m_file)
        return 0;
    switchTo(LastOp::Write);
    const size_t written = std::fwrite(source, 1, count, m_file);
    if (written == count) {
        m_state = kStateGood;
        return count;
    }
    m_state = kStateError;
    return 0;
}

int64_t FileStorage::tell()
{
    if (m_state == kStateClosed || !m_file)
        return -1;
    const int64_t position = ::ftello(m_file);
    if (position < 0)
        m_state = kStateError;
    return position;
}

void FileStorage::seek(int64_t offset, int32_t origin)
{
    if (!m_file)
        return;
    int whence;
    switch (origin) {
    case kSeekCurrent:
        if (!good())
            return;
        whence = SEEK_CUR;
        break;
    case kSeekStart:
        whence = SEEK_SET;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return;
    }
    if (::fseeko(m_file, offset, whence) != 0) {
        m_state = kStateError;
        return;
    }
    m_lastOp = LastOp::None;
    if (m_state == kStateError)
        m_state = kStateGood;
}

int64_t FileStorage::remaining()
{
    if (!good() || !m_file)
        return -1;
    // Buffered writes are not in the file yet; push them so the size is current.
    if (m_lastOp == LastOp::Write) {
        std::fflush(m_file);
        m_lastOp = LastOp::None;
    }
    struct stat info {};
    const int64_t position = ::ftello(m_file);
    if (position < 0 || ::fstat(::fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size > position ? info.st_size - position : 0;
}

} // namespace OVN::GP
