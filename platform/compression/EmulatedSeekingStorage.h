#pragma once
// A storage that can only move forward through its data: a seek goes back to the start with
// `rewind` when it has to and then reads forward, discarding what it reads. Single-threaded;
// used by one thread at a time.

#include "platform/IStorage.h"

#include <cstdint>

namespace OVN::GP {

class EmulatedSeekingStorage : public IStorage {
public:
    // Origins 0 (start) and 1 (current); a seek from the end sets the error state, as does
    // a target before the start.
    void seek(int64_t offset, int32_t origin) override;
    // Back to position 0 of the data.
    virtual void rewind() = 0;

protected:
    // Forward reading discards the bytes in pieces of at most this size.
    static constexpr uint64_t kSkipPieceSize = 102400;

    // Reads and discards count bytes; a piece that does not arrive whole sets the error state.
    void readForward(uint64_t count);
};

} // namespace OVN::GP
