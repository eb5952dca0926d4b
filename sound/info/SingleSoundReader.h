#pragma once
// The reader side of a single-sound document object: keeps the sound header that was read.
// Used by the thread that reads the document.

#include "sound/info/ISoundFileReader.h"
#include "sound/info/SoundHeader.h"

namespace OVN::SND {

class SingleSoundReader : public ISoundFileReader {
public:
    // {2, 0, 0, 0} until a header is read.
    const SoundHeader& readerHeader() const { return m_readerHeader; }

protected:
    SoundHeader m_readerHeader{SoundHeader::kVersion, 0, 0, 0};
};

} // namespace OVN::SND
