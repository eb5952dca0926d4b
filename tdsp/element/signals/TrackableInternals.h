#pragma once
// The lifetime token of a signal receiver: only its shared ownership matters. Weak references to
// it can be locked while an owner holds it; once the last owner lets go every one has expired.
// The counts are atomic, so the token may be released on another thread than the one emitting.

namespace hvx_signal_detail {

struct TrackableInternals {};

} // namespace hvx_signal_detail
