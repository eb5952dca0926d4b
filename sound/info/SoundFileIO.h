#pragma once
// Reading and writing single-sound documents: compressed sound-shell containers (name
// "#OV#SoundShell#Sound#", versions 1 to 325) holding a flat sequence of chunks, from and to
// files and the storages of existing streams. Free functions on the caller's thread; the
// reader or writer object must not be used by two calls at once. Results: SoundFileStatus.

#include "sound/info/SoundFileContext.h"

#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::SND {

inline constexpr const char* kSoundShellName = "#OV#SoundShell#Sound#";
inline constexpr uint32_t kCurrentDocumentVersion = 325;

class ISoundFileReader;
class ISoundFileWriter;

int readSoundFile(ISoundFileReader& reader, const std::u16string& path);
// Reads the document held by the stream's storage from its current position.
int readSoundStream(ISoundFileReader& reader, GP::Stream& stream);

// Writes a document of that version (1-325; anything else gives kStatusWriteFailed and touches
// nothing) with zlib-compressed chunks. The document goes to a temporary file in the same
// folder that replaces the file at path only once it is complete: a failed write leaves an
// existing file as it was and nothing beside it; one that cannot be replaced gives
// kStatusCannotOpen.
int writeSoundFile(ISoundFileWriter& writer, const std::u16string& path, uint32_t version);
// Writes the document into the stream's storage from its current position.
int writeSoundStream(ISoundFileWriter& writer, GP::Stream& stream, uint32_t version);

} // namespace OVN::SND
