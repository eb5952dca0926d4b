#pragma once
// What the chunk walk of a single-sound document hands its chunks to. The walk calls these on
// the thread that reads the document.

#include "sound/info/ReaderWriterBase.h"

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SND {

// Results of readChunk.
enum ChunkReadResult : int {
    kChunkFailed = 0,  // the read fails (status 4)
    kChunkTaken = 1,   // the walk goes on
    kChunkSkipped = 2, // the walk passes over the chunk and goes on
    kChunkLast = 3,    // the walk ends successfully
};

class ISoundFileReader : public virtual ReaderWriterBase {
public:
    // Offered the first chunk; false refuses the document.
    virtual bool readRoot(uint32_t chunkId, GP::Stream& stream, uint32_t documentVersion) = 0;
    // Told the document's version before the other chunks.
    virtual void setDocumentVersion(uint32_t documentVersion) = 0;
    // One chunk whose payload holds size bytes; the stream holds exactly that payload.
    virtual int readChunk(uint32_t chunkId, GP::Stream& stream, uint32_t size) = 0;
    // Told that the walk ended, successfully or not.
    virtual void finish(bool ok) = 0;
};

} // namespace OVN::SND
