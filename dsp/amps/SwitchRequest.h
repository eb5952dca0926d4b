#pragma once
// The hand-over of a power-switch request from any thread to the audio thread: the caller
// posts on or off (with or without a fade); the audio thread takes the newest request when it
// picks up its control values and moves the ramp's switch lane to it. A later request
// replaces one not yet taken.

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class SwitchRequest {
public:
    // Any thread.
    void post(bool on, bool fade)
    {
        m_request.store(on ? (fade ? kOnFade : kOnNow) : (fade ? kOffFade : kOffNow), std::memory_order_release);
    }

    // Audio thread: applies a pending request to the ramp's switch lane.
    template <class Ramp>
    void applyTo(Ramp& ramp, int switchLane)
    {
        const int32_t request = m_request.exchange(kNone, std::memory_order_acq_rel);
        if (request == kNone)
            return;
        ramp.target[switchLane] = (request == kOnFade || request == kOnNow) ? 1.0f : 0.0f;
        ramp.requestUpdate();
        if (request == kOnNow || request == kOffNow)
            ramp.jumpToTargets();
    }

private:
    enum : int32_t { kNone, kOnFade, kOnNow, kOffFade, kOffNow };
    std::atomic<int32_t> m_request{kNone};
};

} // namespace OVN::DSP
