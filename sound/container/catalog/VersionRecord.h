#pragma once
// The stored form of an authoring version inside preset and module frames: u32 1, then the
// version's four-part text. Free functions on the thread that reads or writes the tree.

namespace OVN::GP {
class Stream;
class Version;
} // namespace OVN::GP

namespace OVN::SOUND {

// False when the stream was not in a good state after writing.
bool writeVersionRecord(GP::Stream& stream, const GP::Version& version);
// False (the version unchanged) when the first word is not 1.
bool readVersionRecord(GP::Stream& stream, GP::Version& version);

} // namespace OVN::SOUND
