#pragma once
// One read or write of a single-sound document in progress: the document version, the
// compressed storage and its stream, and the walk over the chunks that hands them to a reader
// or asks a writer for them. Lives for one call of an entry point, on the caller's thread.

#include <cstdint>

namespace OVN::GP {
class CompressedStorage;
class IStorage;
class Stream;
} // namespace OVN::GP

namespace OVN::SND {

class ISoundFileReader;
class ISoundFileWriter;

// Results of the entry points (SoundFileIO.h).
enum SoundFileStatus : int {
    kStatusOk = 0,
    kStatusCannotOpen = 1,        // the file or stream could not be opened (or replaced)
    kStatusTooNew = 2,            // the document's version is above 325
    kStatusNotSoundDocument = 3,  // another container, or the second chunk is not "info"
    kStatusReadFailed = 4,        // the first chunk was refused, or a chunk could not be read
    kStatusWriteFailed = 5,       // a version outside 1-325, or a chunk could not be written
};

class SoundFileContext {
public:
    // A zlib chunk never unpacks to more than this many times its packed size.
    static constexpr uint64_t kMaxZlibRatio = 1032;

    SoundFileContext(uint32_t documentVersion, GP::CompressedStorage* storage, GP::Stream* stream,
                     GP::IStorage* outerStorage)
        : m_documentVersion(documentVersion), m_storage(storage), m_stream(stream),
          m_outerStorage(outerStorage)
    {
    }

    // Walks the chunks into the reader: kStatusOk, kStatusNotSoundDocument (the second chunk is
    // not "info") or kStatusReadFailed.
    int readSound(ISoundFileReader& reader);
    // Writes the header, "info", the listed chunks and the closing chunk: kStatusOk or
    // kStatusWriteFailed.
    int writeSound(ISoundFileWriter& writer);

    uint32_t documentVersion() const { return m_documentVersion; }
    GP::CompressedStorage* storage() const { return m_storage; }
    GP::Stream* stream() const { return m_stream; }

private:
    class Scope;

    int walkChunks(ISoundFileReader& reader);

    uint32_t m_documentVersion;
    GP::CompressedStorage* m_storage;
    GP::Stream* m_stream;
    // The storage the document lies in; bounds the chunk sizes it declares.
    GP::IStorage* m_outerStorage;
    int m_nesting = 0;
};

} // namespace OVN::SND
