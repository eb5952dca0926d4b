#pragma once
// A compressed document in a file of its own, read or written through the typed operations of
// Stream in the document's byte order. Single-threaded; used by one thread at a time.

#include "platform/FileStream.h"
#include "platform/compression/CompressedStream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace OVN::GP {

class CompressedFileStream : public FileStreamBase<CompressedStream> {
public:
    CompressedFileStream();
    // Closes the stream when its storage is open, which ends the last chunk.
    ~CompressedFileStream() override;

    // Opens the file (no lock) in mode 1 (read), 2 (write) or 3 and lays the document over
    // it. Reading takes the byte order from the document's first chunk header. True when
    // the document storage is usable.
    bool open(const std::u16string& path, int32_t mode, std::string_view name, uint32_t version);
    // Ends the last chunk and closes the file; the stream can be opened again.
    void close();
};

} // namespace OVN::GP
