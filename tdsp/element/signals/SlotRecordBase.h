#pragma once
// The part of a connection record that does not depend on the signal's arguments: its key, the
// receiver's lifetime token and the blocked flag. Touched only by the signal's thread.

#include "tdsp/element/signals/TrackableInternals.h"

#include <cstdint>
#include <memory>

namespace hvx_signal_detail {

struct SlotRecordBase {
    std::uint64_t key = 0;
    std::weak_ptr<TrackableInternals> receiver;
    // A blocked record is not called; an emission uses the blocked state of the moment it was
    // requested.
    bool blocked = false;
};

} // namespace hvx_signal_detail
