#pragma once
// What the audio rack asks of the units and the instrument above the engine: the fixed units'
// per-span and per-block duties, the global-effects container's change count, the end-of-block
// services and the tape decks' file loads. The instrument installs one implementation per rack;
// every operation does nothing here, so a rack without one runs its chain alone.
//
// Threads: the per-span and per-block calls run on the audio thread (they must not allocate,
// lock or wait); the global-effects count on the editor thread during a rebuild; the tape-deck
// calls and the quitting query on the rack's background worker.

#include <cstdint>

namespace OVN::VLTR::AUDIO {

class RackServices {
public:
    virtual ~RackServices() = default;

    // Audio thread, once per span before the internal blocks: the metronome publishes its own
    // transport to the time-info broadcaster when it does not follow the host's.
    virtual void publishMetronomeTransport() {}
    // Audio thread, before each internal block once the fixed units exist: the foot-controller
    // tone decoder learns how many frames passed that the rack did not process.
    virtual void setRemotePanelFramesNotProcessed(int32_t /*frames*/) {}

    // Audio thread, at the end of every full internal block, in this order.
    virtual void updateModulation() {}
    virtual void serviceFootController() {}
    // Drains the instrument's event queue when it holds events.
    virtual void drainInstrumentEvents() {}

    // Editor thread: the global-effects container changed since the last rebuild (its change
    // count is above 0); the rebuild resets the count once it has used the answer.
    virtual int32_t globalEffectsChangeCount() { return 0; }
    virtual void resetGlobalEffectsChangeCount() {}

    // Background worker: whether either tape deck has a file load pending (read under the undo
    // buffer's lock), and the load step of one deck (1 or 2), which loads its pending file, if
    // any, and clears its flag.
    virtual bool tapeDeckLoadPending() { return false; }
    virtual void loadTapeDeck(int32_t /*deck*/) {}

    // Background worker: the application accepted a quit request; the worker skips its passes.
    virtual bool isApplicationQuitting() { return false; }
};

} // namespace OVN::VLTR::AUDIO
