#pragma once
// Small helpers over a platform stream's storage that the container readers and writers share:
// position, absolute seeks, state and the bytes that remain. Free functions; the stream's thread.

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

// The storage's position, or -1 without storage or when closed.
int64_t streamPosition(GP::Stream& stream);
// Absolute seek; false when the storage is missing or the target is outside it.
bool seekStream(GP::Stream& stream, uint64_t position);
// True when the storage is open and in its good or end-reached state.
bool streamGood(const GP::Stream& stream);
// Bytes between the position and the end; -1 when the storage cannot tell.
int64_t streamRemaining(GP::Stream& stream);

} // namespace OVN::SOUND
