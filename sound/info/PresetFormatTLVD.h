#pragma once
// One legacy sound document in memory, the object that the sound-document walk reads into and
// writes from: its sound header, sound information, preset (rack state with its preset
// ordering), an optional binary preset chunk and the GUI state, the last two kept as opaque
// bytes. Files are "Vellatone 4 Sound" documents; the instrument keeps its host-session state
// in the same form. Used by one thread at a time.

#include "sound/info/PresetDocument.h"
#include "sound/info/SingleSoundReader.h"
#include "sound/info/SingleSoundWriter.h"
#include "sound/info/VTSoundInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {
class Stream;
}

namespace OVN::PM::PRS {

class PresetFormatTLVD : public SND::SingleSoundReader, public SND::SingleSoundWriter {
public:
    // Chunk ids, most significant byte first.
    static constexpr uint32_t kHeaderChunk = 0x73736E64;        // "ssnd"
    static constexpr uint32_t kClosingChunk = 0x53534E44;       // "SSND"
    static constexpr uint32_t kInfoChunk = 0x696E666F;          // "info"
    static constexpr uint32_t kPresetChunk = 0x70727374;        // "prst"
    static constexpr uint32_t kBinaryPresetChunk = 0x63747067;  // "ctpg"
    static constexpr uint32_t kGuiStateChunk = 0x67756973;      // "guis"

    PresetFormatTLVD() = default;
    PresetFormatTLVD(const PresetFormatTLVD&) = delete;
    PresetFormatTLVD& operator=(const PresetFormatTLVD&) = delete;

    // Writes the document to the file (SND::writeSoundFile) or into the stream's storage
    // (SND::writeSoundStream). Version 0 stands for the current version 325; 326 and above
    // give status 5 at once.
    int writeFile(const std::u16string& path, uint32_t version = 0);
    int writeStream(GP::Stream& stream, uint32_t version = 0);

    // Set when the last read met an "info" or a "prst" chunk.
    bool hasInfo() const { return m_hasInfo; }
    bool hasPreset() const { return m_hasPreset; }

    VTSoundInfo& soundInfo() { return m_soundInfo; }
    const VTSoundInfo& soundInfo() const { return m_soundInfo; }
    PresetDocument& presetDocument() { return m_presetDocument; }
    const PresetDocument& presetDocument() const { return m_presetDocument; }
    std::vector<uint8_t>& guiState() { return m_guiState; }
    const std::vector<uint8_t>& guiState() const { return m_guiState; }
    // The binary preset chunk, passed through as read; empty when there is none.
    const std::vector<uint8_t>& binaryPresetChunk() const { return m_binaryPreset; }

    // Reader side.
    // Accepts only "ssnd" and reads the sound header from it.
    bool readRoot(uint32_t chunkId, GP::Stream& stream, uint32_t documentVersion) override;
    void setDocumentVersion(uint32_t documentVersion) override;
    // "info", "prst", "ctpg" and "guis"; kChunkTaken or kChunkFailed.
    int readChunk(uint32_t chunkId, GP::Stream& stream, uint32_t size) override;
    void finish(bool ok) override;

    // Writer side.
    bool beginWrite() override;
    // Opens "ssnd" and writes the fixed header; true while the storage is usable.
    bool writeHeader(GP::CompressedStorage& storage, GP::Stream& stream) override;
    // "prst", then "ctpg" when there is a binary preset chunk, then "guis".
    void listChunks(std::vector<uint32_t>& chunkIds) override;
    bool writeChunk(uint32_t chunkId, GP::Stream& stream) override;
    // Opens "SSND" and writes the fixed header again.
    bool writeClosing(GP::CompressedStorage& storage, GP::Stream& stream) override;
    void endWrite() override;
    bool hasBinaryPresetChunk() const override;

private:
    bool m_hasInfo = false;
    bool m_hasPreset = false;
    VTSoundInfo m_soundInfo;
    PresetDocument m_presetDocument;
    std::vector<uint8_t> m_guiState;
    std::vector<uint8_t> m_binaryPreset;
};

} // namespace OVN::PM::PRS
