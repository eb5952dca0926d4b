#pragma once
// Writes a u64 length placeholder and patches it once the block behind it is complete, so that
// every length in a container is the real one. Scoped to one block; the writer's thread.

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class StreamSizePatcher {
public:
    enum class Form {
        Whole,   // the length counts the 8-byte field itself
        Content, // the length counts only the bytes after the field
    };

    // Remembers the position and writes the placeholder 0.
    StreamSizePatcher(GP::Stream& stream, Form form);
    // Patches the length (when not done yet).
    ~StreamSizePatcher();
    StreamSizePatcher(const StreamSizePatcher&) = delete;
    StreamSizePatcher& operator=(const StreamSizePatcher&) = delete;

    // Patches now: writes the block's length at the start and returns to the block's end. A
    // stream that failed while the block was written is left as it is, so the failure stays
    // visible to the caller.
    void finish();

    uint64_t start() const { return m_start; }

private:
    GP::Stream& m_stream;
    Form m_form;
    uint64_t m_start = 0;
    bool m_valid = false;
    bool m_done = false;
};

} // namespace OVN::SOUND
