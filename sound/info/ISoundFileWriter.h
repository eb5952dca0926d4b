#pragma once
// What the chunk walk of a single-sound document asks for the header, the list of chunks and
// each chunk's payload. The walk calls these on the thread that writes the document.

#include "sound/info/ReaderWriterBase.h"

#include <cstdint>
#include <vector>

namespace OVN::GP {
class CompressedStorage;
class Stream;
} // namespace OVN::GP

namespace OVN::SND {

class ISoundFileWriter : public virtual ReaderWriterBase {
public:
    // False refuses the write.
    virtual bool beginWrite() = 0;
    // Opens the first chunk and writes the header; false fails the write.
    virtual bool writeHeader(GP::CompressedStorage& storage, GP::Stream& stream) = 0;
    // Appends the ids of the chunks that follow "info", in writing order.
    virtual void listChunks(std::vector<uint32_t>& chunkIds) = 0;
    // Writes the payload of one chunk ("info" included) into the chunk the walk opened.
    virtual bool writeChunk(uint32_t chunkId, GP::Stream& stream) = 0;
    // Opens the closing chunk and writes its payload.
    virtual bool writeClosing(GP::CompressedStorage& storage, GP::Stream& stream) = 0;
    // Told that the write ended.
    virtual void endWrite() = 0;
    virtual bool hasBinaryPresetChunk() const = 0;
};

} // namespace OVN::SND
