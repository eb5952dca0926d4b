#pragma once
// The interface of an effect core: a self-contained signal processor with a fixed list of
// normalised parameters (0 ... 1) addressed by index, which knows nothing of rack units,
// presets or the host. The core-to-effect adapter turns any core into a rack effect.
// Threads: the life cycle (init, release, setSampleRate), process, updateParameters and reset
// run on the audio thread or on the preparing thread while the core does not process;
// setParameter is called from any thread (user interface, automation, modulation).
//
// The order of the operations is part of the interface: implementations keep it.

#include <cstdint>

namespace OVN::FXPLUGIN {

class IDSPCore {
public:
    virtual ~IDSPCore() = default;

    // Resets the core to its defaults; true on success.
    virtual bool init() = 0;
    // Frees what setSampleRate built (filter tables and the like) until the next one.
    virtual void release() = 0;
    virtual bool setSampleRate(float sampleRate, int32_t blockSize) = 0;
    // Parameter changes are smoothed from now on.
    virtual void resumeSmoothing() = 0;
    // Every parameter at its latest value at once; changes apply at once from now on.
    virtual void resetParameters() = 0;
    // Clears the signal history; allocates nothing.
    virtual void reset() = 0;
    // frames must not exceed the block size of the last setSampleRate. inputs and outputs may
    // be the same channels (processing in place).
    virtual void process(const float* const* inputs, float* const* outputs, int32_t frames) = 0;
    // The block step of the parameter smoothing, once between two process calls.
    virtual void updateParameters() = 0;
    virtual int32_t getNumInputChannels() const = 0;
    virtual int32_t getNumOutputChannels() const = 0;
    // Kept for the interface's layout; no caller reads it.
    virtual int32_t reservedQuery() const = 0;
    // index must be below the core's parameter count.
    virtual void setParameter(int32_t index, float value) = 0;
    // The value last passed to setParameter.
    virtual float getParameter(int32_t index) const = 0;
    // Host time: the rack forwards tempo and song position to cores that want them.
    virtual bool usesTempo() const = 0;
    virtual void setTempo(double beatsPerMinute) = 0;
    virtual bool usesSongPosition() const = 0;
    virtual void setSongPosition(double quarterNotes, bool playing) = 0;
};

} // namespace OVN::FXPLUGIN
