#pragma once
// The part of a signal's state that does not depend on its arguments, so that a connection
// handle can reach its record. Used on the signal's thread only.

#include "tdsp/element/signals/SlotRecordBase.h"

#include <cstdint>

namespace hvx_signal_detail {

class SignalInternalsInterface {
public:
    virtual ~SignalInternalsInterface() = default;
    // The first record with the key, or null.
    virtual SlotRecordBase* findSlot(std::uint64_t key) = 0;
    virtual const SlotRecordBase* findSlot(std::uint64_t key) const = 0;
};

} // namespace hvx_signal_detail
