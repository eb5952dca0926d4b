#pragma once
// A compressed document inside the storage of another stream (for example a chunk within a
// larger memory document), read or written through the typed operations of Stream in the
// document's byte order. Single-threaded; used by one thread at a time.

#include "platform/MemoryStream.h"
#include "platform/compression/CompressedStream.h"

#include <cstdint>
#include <string_view>

namespace OVN::GP {

class CompressedMemoryStream : public MemoryStreamBase<CompressedStream> {
public:
    CompressedMemoryStream();
    // Closes the stream, which ends the last chunk; the source stream must still be alive.
    ~CompressedMemoryStream() override;

    // Lays the document over the source stream's storage from its current position, in that
    // storage's mode (not owned). Reading takes the byte order from the first chunk header.
    // False when the source has no storage or the document storage is not usable.
    bool open(Stream& source, std::string_view name, uint32_t version);
    // Ends the last chunk and lets go of the source storage; the stream can be opened again.
    void close();
};

} // namespace OVN::GP
