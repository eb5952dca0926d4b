#pragma once
// A storage over a buffered C file; optionally holds an exclusive lock on the whole file
// (shared with other processes) until it is closed. Used by one thread at a time.

#include "platform/IStorage.h"

#include <cstdio>
#include <string>

namespace OVN::GP {

enum FileLockMode : int32_t {
    kLockNone = 0,
    kLockExclusiveNoWait = 1, // fails at once when another process holds a lock
    kLockExclusiveWait = 2,   // waits until the lock can be taken
};

class FileStorage : public IStorage {
public:
    FileStorage() = default;
    ~FileStorage() override;
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    // path is UTF-16 as stored by callers; it is converted to UTF-8 for the file system.
    bool open(const std::u16string& path, int32_t mode, int32_t lockMode = kLockNone);
    void close();

    uint64_t read(void* destination, uint64_t count) override;
    uint64_t write(const void* source, uint64_t count) override;
    int64_t tell() override;
    void seek(int64_t offset, int32_t origin) override;
    // Bytes from the position to the file's current end; -1 when not open or not a regular file.
    int64_t remaining() override;

    const std::u16string& path() const { return m_path; }
    // Size of the file as the file system reported it right after opening.
    uint64_t size() const { return m_size; }

private:
    enum class LastOp { None, Read, Write };
    void switchTo(LastOp op);

    std::u16string m_path;
    std::FILE* m_file = nullptr;
    uint64_t m_size = 0;
    bool m_locked = false;
    LastOp m_lastOp = LastOp::None;
};

} // namespace OVN::GP
