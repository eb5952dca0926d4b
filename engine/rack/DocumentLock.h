#pragma once
// The reader/writer lock of one document rack. Structural edits hold it exclusively, readers
// of the document share it. Both kinds nest on the thread that holds the lock: a thread that
// writes passes every further acquisition, and a reader passes further shared ones. Writers go
// first: once a writer waits, newly arriving readers queue behind it. Editing threads only;
// the audio thread never takes it.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace OVN::VLTR::DB {

class DocumentLock {
public:
    DocumentLock() = default;
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();
    // Without waiting; nested acquisitions by the holder succeed.
    bool try_lock();
    bool try_lock_shared();

    // Whether the calling thread holds the lock exclusively.
    bool isHeldExclusivelyByCaller() const;

private:
    bool callerWrites() const { return m_writeDepth > 0 && m_writer == std::this_thread::get_id(); }
    uint32_t callerReads() const;

    mutable std::mutex m_state;
    std::condition_variable m_changed;
    std::thread::id m_writer;
    uint32_t m_writeDepth = 0;
    // Shared acquisitions made by the writer inside its write section.
    uint32_t m_nestedShared = 0;
    uint32_t m_readers = 0;
    bool m_writerWaiting = false;
    std::map<std::thread::id, uint32_t> m_readersByThread;
};

} // namespace OVN::VLTR::DB
