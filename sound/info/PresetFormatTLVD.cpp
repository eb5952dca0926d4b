#include "sound/info/PresetFormatTLVD.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"
#include "platform/compression/CompressedStorage.h"
#include "sound/info/SoundFileIO.h"

namespace OVN::PM::PRS {

namespace {

bool usable(const GP::IStorage* storage)
{
    return storage && storage->state() != GP::kStateClosed && storage->state() != GP::kStateError;
}

// Reads exactly size bytes of an opaque chunk; the walk has bounded the size already.
bool readOpaque(GP::Stream& stream, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    GP::IStorage* storage = stream.storage();
    if (!storage || !stream.canHold(size))
        return false;
    bytes.resize(size);
    if (size != 0 && storage->read(bytes.data(), size) != size) {
        bytes.clear();
        return false;
    }
    return true;
}

// Version 0 stands for the current version; a newer one than that is refused.
bool resolveVersion(uint32_t& version)
{
    if (version == 0)
        version = SND::kCurrentDocumentVersion;
    return version <= SND::kCurrentDocumentVersion;
}

} // namespace

int PresetFormatTLVD::writeFile(const std::u16string& path, uint32_t version)
{
    if (!resolveVersion(version))
        return SND::kStatusWriteFailed;
    return SND::writeSoundFile(*this, path, version);
}

int PresetFormatTLVD::writeStream(GP::Stream& stream, uint32_t version)
{
    if (!resolveVersion(version))
        return SND::kStatusWriteFailed;
    return SND::writeSoundStream(*this, stream, version);
}

// ---- reading ----

bool PresetFormatTLVD::readRoot(uint32_t chunkId, GP::Stream& stream, uint32_t)
{
    return chunkId == kHeaderChunk && m_readerHeader.read(stream);
}

void PresetFormatTLVD::setDocumentVersion(uint32_t) {}

int PresetFormatTLVD::readChunk(uint32_t chunkId, GP::Stream& stream, uint32_t size)
{
    switch (chunkId) {
    case kInfoChunk:
        if (!m_soundInfo.readInfoChunk(stream, size))
            return SND::kChunkFailed;
        m_hasInfo = true;
        m_soundInfo.deriveProductCode();
        return SND::kChunkTaken;
    case kPresetChunk:
        // A preset that does not read leaves the document readable.
        m_presetDocument.readChunk(stream, size);
        m_hasPreset = true;
        return SND::kChunkTaken;
    case kBinaryPresetChunk:
        return readOpaque(stream, size, m_binaryPreset) ? SND::kChunkTaken : SND::kChunkFailed;
    case kGuiStateChunk:
        return readOpaque(stream, size, m_guiState) ? SND::kChunkTaken : SND::kChunkFailed;
    default:
        return SND::kChunkFailed;
    }
}

void PresetFormatTLVD::finish(bool) {}

// ---- writing ----

bool PresetFormatTLVD::beginWrite()
{
    return true;
}

bool PresetFormatTLVD::writeHeader(GP::CompressedStorage& storage, GP::Stream& stream)
{
    storage.beginChunk(kHeaderChunk);
    m_writerHeader.write(stream);
    return usable(stream.storage());
}

void PresetFormatTLVD::listChunks(std::vector<uint32_t>& chunkIds)
{
    chunkIds.push_back(kPresetChunk);
    if (hasBinaryPresetChunk())
        chunkIds.push_back(kBinaryPresetChunk);
    chunkIds.push_back(kGuiStateChunk);
}

bool PresetFormatTLVD::writeChunk(uint32_t chunkId, GP::Stream& stream)
{
    switch (chunkId) {
    case kInfoChunk:
        return m_soundInfo.writeLegacyInfo(stream);
    case kPresetChunk:
        return m_presetDocument.writeChunk(stream);
    case kBinaryPresetChunk:
        if (!hasBinaryPresetChunk())
            return false;
        stream.writeBytes(m_binaryPreset.data(), m_binaryPreset.size());
        return usable(stream.storage());
    case kGuiStateChunk:
        // An empty GUI state still gives its (empty) chunk, so that the document goes on to
        // its closing chunk; the zero-length write opens it.
        stream.writeBytes(m_guiState.data(), m_guiState.size());
        return usable(stream.storage());
    default:
        return false;
    }
}

bool PresetFormatTLVD::writeClosing(GP::CompressedStorage& storage, GP::Stream& stream)
{
    storage.beginChunk(kClosingChunk);
    m_writerHeader.write(stream);
    return usable(stream.storage());
}

void PresetFormatTLVD::endWrite() {}

bool PresetFormatTLVD::hasBinaryPresetChunk() const
{
    return !m_binaryPreset.empty();
}

} // namespace OVN::PM::PRS
