#pragma once
// A stream whose storage is a compressed document: it embeds a CompressedStorage and is bound
// to it from construction. Single-threaded; used by one thread at a time.

#include "platform/Stream.h"
#include "platform/compression/CompressedStorage.h"

namespace OVN::GP {

class CompressedStream : public Stream {
public:
    CompressedStream() : Stream(&m_compressed) {}
    ~CompressedStream() override = default;
    CompressedStream(const CompressedStream&) = delete;
    CompressedStream& operator=(const CompressedStream&) = delete;

    CompressedStorage& compressedStorage() { return m_compressed; }
    const CompressedStorage& compressedStorage() const { return m_compressed; }

protected:
    CompressedStorage m_compressed;
};

} // namespace OVN::GP
