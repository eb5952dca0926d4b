#pragma once
// The work an audio binding leaves to its rack's background worker (the convolution units
// prepare their next impulse-response set there, the audio thread picks it up through the
// unit's own hand-over). Bindings that schedule background service implement it. The step
// runs on the worker thread, never while the audio thread is inside the unit's functions.

namespace OVN::VLTR::AUDIO {

class BackgroundService {
public:
    virtual ~BackgroundService() = default;

    // One background step; true when more work remains (the worker repeats the pass soon).
    virtual bool runBackgroundStep() = 0;
};

} // namespace OVN::VLTR::AUDIO
