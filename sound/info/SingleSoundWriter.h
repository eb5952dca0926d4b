#pragma once
// The writer side of a single-sound document object: the fixed sound header it writes at the
// start and the end of the document. Used by the thread that writes the document.

#include "sound/info/ISoundFileWriter.h"
#include "sound/info/SoundHeader.h"

namespace OVN::SND {

// "-OV-" and "Ov$T", most significant byte first.
inline constexpr uint32_t kCreatorTag = 0x2D4F562D;
inline constexpr uint32_t kKindTag = 0x4F762454;

class SingleSoundWriter : public ISoundFileWriter {
public:
    const SoundHeader& writerHeader() const { return m_writerHeader; }

protected:
    SoundHeader m_writerHeader{SoundHeader::kVersion, kCreatorTag, kKindTag, 0};
};

} // namespace OVN::SND
