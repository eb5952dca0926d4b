#include "platform/compression/EmulatedSeekingStorage.h"

#include <algorithm>
#include <vector>

namespace OVN::GP {

void EmulatedSeekingStorage::seek(int64_t offset, int32_t origin)
{
    if (!isOpen())
        return;
    int64_t target = 0;
    switch (origin) {
    case kSeekStart:
        target = offset;
        break;
    case kSeekCurrent:
        if (!good())
            return;
        target = static_cast<int64_t>(tell32()) + offset;
        break;
    case kSeekEnd:
        // The end is unknown without reading everything.
        m_state = kStateError;
        return;
    default:
        return;
    }
    // Reading forward by a negative count would run through the whole stream.
    if (target < 0) {
        m_state = kStateError;
        return;
    }
    const int64_t position = tell();
    if (target < position) {
        rewind();
        readForward(static_cast<uint64_t>(target));
    } else {
        readForward(static_cast<uint64_t>(target - position));
    }
}

void EmulatedSeekingStorage::readForward(uint64_t count)
{
    if (count == 0)
        return;
    std::vector<uint8_t> piece(static_cast<size_t>(std::min(count, kSkipPieceSize)));
    while (count > 0) {
        const uint64_t size = std::min(count, kSkipPieceSize);
        if (read(piece.data(), size) != size) {
            m_state = kStateError;
            return;
        }
        count -= size;
    }
}

} // namespace OVN::GP
