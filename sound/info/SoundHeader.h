#pragma once
// The sound header that opens and closes a single-sound document (its "ssnd" and "SSND"
// chunks): header version, creator tag, kind tag, reserved word. A value; used by one thread
// at a time.

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SND {

struct SoundHeader {
    // The highest header version read; the one always written.
    static constexpr uint32_t kVersion = 2;

    uint32_t version = kVersion;
    uint32_t creator = 0;
    uint32_t kind = 0;
    // Present from version 2 on; reads as 0 for versions 0 and 1.
    uint32_t reserved = 0;

    // Reads u32 version (above 2 fails), creator and kind, and the reserved word for version
    // 2. False when the stream's storage is closed or in error afterwards, or when the
    // bytes are not all there.
    bool read(GP::Stream& stream);
    // Writes u32 2, then creator, kind and reserved, in the stream's byte order.
    void write(GP::Stream& stream) const;
};

} // namespace OVN::SND
