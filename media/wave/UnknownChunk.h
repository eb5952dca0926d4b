#pragma once
// Any chunk but "fmt " and "data": kept in memory as it was read and written back unchanged.
// Used by the list's owner thread.

#include "media/wave/MemoryCachedChunk.h"

namespace OVN::MEDIA {

class UnknownChunk : public MemoryCachedChunk {
public:
    explicit UnknownChunk(uint32_t id) : MemoryCachedChunk(id) {}

    std::unique_ptr<ChunkBase> clone() const override
    {
        auto copy = std::make_unique<UnknownChunk>(m_id);
        copy->copyBodyFrom(*this);
        return copy;
    }
};

} // namespace OVN::MEDIA
