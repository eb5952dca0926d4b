#pragma once
// One zlib stream (RFC 1950) over an inner storage: bytes written are compressed into the inner
// storage, bytes read are decompressed from it, and a seek rewinds and reads forward.
// Single-threaded; used by one thread at a time.

#include "platform/compression/EmulatedSeekingStorage.h"

#include <cstdint>
#include <memory>

namespace OVN::GP {

class ZLibStorage : public EmulatedSeekingStorage {
public:
    static constexpr int kDefaultLevel = 9;
    // Both directions go through buffers of this size.
    static constexpr uint64_t kBufferSize = 32768;

    // level: deflate level, kept within 0..9.
    explicit ZLibStorage(int level = kDefaultLevel);
    ~ZLibStorage() override;
    ZLibStorage(const ZLibStorage&) = delete;
    ZLibStorage& operator=(const ZLibStorage&) = delete;

    // Starts at the inner storage's current position and takes its mode: read modes set up
    // decompression, write modes compression. expectedSize is the uncompressed size when
    // known (0: unknown); a read of exactly that many bytes from the start is done in one
    // pass. False (mode 0, error state) when zlib cannot be set up.
    bool open(IStorage* inner, uint64_t expectedSize);
    // Finishes a started decompression and a pending compression, then lets go of the inner
    // storage (mode and state 0).
    void close();

    // A null buffer with count 0 is the final read: it runs the stream on to its end (its
    // check value included) without delivering bytes.
    uint64_t read(void* destination, uint64_t count) override;
    // A null buffer with count 0 finishes the stream (the rest of the data and its trailer).
    uint64_t write(const void* source, uint64_t count) override;
    // Uncompressed bytes read or written so far; -1 when not open.
    int64_t tell() override;
    // Finishes a started decompression and a pending compression first.
    void seek(int64_t offset, int32_t origin) override;
    // Back to the start of the stream; needs decompression (error state otherwise).
    void rewind() override;

    // Decompression started and its stream's end not reached yet.
    bool inflating() const { return m_inflating; }
    // Bytes were compressed since the stream was last finished.
    bool deflatePending() const { return m_deflatePending; }

private:
    struct Streams;

    std::unique_ptr<Streams> m_streams;
    IStorage* m_inner = nullptr;
    uint64_t m_expectedSize = 0;
    uint64_t m_position = 0;
    int32_t m_innerStart = 0;
    bool m_inflating = false;
    bool m_deflatePending = false;
    int m_level;
};

} // namespace OVN::GP
