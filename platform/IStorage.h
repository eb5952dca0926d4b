#pragma once
// A seekable sequence of bytes with a mode and a state: the one abstraction that every
// reader and writer of bytes goes through. Single-threaded; nothing here throws on bad data,
// failures show as short counts, a -1 position or the error state.

#include <cstdint>

namespace OVN::GP {

// Modes are recorded at open; no storage refuses a read or write because of them.
enum StorageMode : int32_t {
    kModeRead = 1,
    kModeWrite = 2,
    kModeReadWrite = 3,
};

enum StorageState : int32_t {
    kStateClosed = 0,
    kStateGood = 1,
    kStateEnd = 2,   // the position stands at the end after the last operation
    kStateError = 3, // sticky for reads and writes
};

enum SeekOrigin : int32_t {
    kSeekStart = 0,
    kSeekCurrent = 1,
    kSeekEnd = 2,
};

class IStorage {
public:
    virtual ~IStorage() = default;

    virtual bool isOpen() const { return m_state != kStateClosed; }
    virtual uint64_t read(void* destination, uint64_t count) = 0;
    virtual uint64_t write(const void* source, uint64_t count) = 0;
    // The 64-bit position cut to a signed 32-bit value.
    virtual int32_t tell32() { return static_cast<int32_t>(tell()); }
    // -1 when unknown (closed, or a storage that cannot tell).
    virtual int64_t tell() = 0;
    virtual void seek32(int32_t offset, int32_t origin) { seek(static_cast<int64_t>(offset), origin); }
    virtual void seek(int64_t offset, int32_t origin) = 0;
    // Bytes between the position and the end, or -1 when the storage cannot tell
    // without reading. Readers bound stored counts and lengths by it before allocating.
    virtual int64_t remaining() { return -1; }

    int32_t mode() const { return m_mode; }
    int32_t state() const { return m_state; }
    // Readers that detect damaged data mark the storage failed with this.
    void setState(int32_t state) { m_state = state; }
    bool good() const { return m_state == kStateGood || m_state == kStateEnd; }

protected:
    int32_t m_mode = 0;
    int32_t m_state = kStateClosed;
};

} // namespace OVN::GP
