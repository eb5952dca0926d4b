#pragma once
// A chunk whose body is copied into memory when it is read: the form of every chunk the WAV
// streams do not interpret, so that a rewritten list keeps it. Used by the list's owner thread.

#include "media/wave/ChunkBase.h"

#include <vector>

namespace OVN::MEDIA {

class MemoryCachedChunk : public ChunkBase {
public:
    // A stored size beyond the bytes left by more than this is taken as damage: the chunk is
    // kept empty. Up to this much is tolerated (files cut a little short).
    static constexpr uint32_t kSizeTolerance = 32;

    explicit MemoryCachedChunk(uint32_t id) : ChunkBase(id) {}

    std::unique_ptr<ChunkBase> clone() const override;
    // A body that reaches past the end of the storage (within the tolerance) is kept at its
    // stored size with the missing bytes zero, so that a rewrite stays consistent.
    void read(GP::Stream& stream) override;
    void write(GP::Stream& stream) override;
    uint32_t readData(void* buffer, uint32_t offset, uint32_t count) override;
    void writeData(const void* buffer, uint32_t offset, uint32_t count) override;
    void setSize(uint32_t size) override;

    const std::vector<uint8_t>& body() const { return m_body; }

protected:
    void copyBodyFrom(const MemoryCachedChunk& other);

    std::vector<uint8_t> m_body;
};

} // namespace OVN::MEDIA
