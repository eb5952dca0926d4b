#pragma once
// A tempo-syncable rate (SyncHelper) that also keeps the phase of a low-frequency oscillator:
// phase in [-1, 1), one cycle per 2 units, advanced per sample by its owner on the audio
// thread with advance(). The rate setters run on whichever thread changes the owner's
// parameter and recompute the phase increment (a relaxed atomic); the song-position catch-up
// and the phase itself belong to the audio thread. A catch-up either jumps to the new phase or
// glides there in small steps, so that a re-synchronised oscillator does not click.

#include "dsp/tempo/SyncHelper.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class LFOHelper : public SyncHelper {
public:
    // Phase moved per sample while gliding towards a song-position target.
    static constexpr double kGlideStep = 0.0002;

    // glideToSongPosition: catch up with the song position by gliding (else by jumping).
    explicit LFOHelper(bool glideToSongPosition = true);

    // ---- rate (any thread) ----

    // Stores the rate; the phase increment follows at once, so an oscillator set up before its
    // owner knows the rate runs at the right speed from the first sample.
    void setSampleRate(double sampleRate);
    void setTempo(double bpm);
    // Leaving sync mode also ends a running phase glide.
    void setSyncEnabled(bool on);
    void setNormalizedValue(double knob);

    double phaseIncrement() const { return m_increment.load(std::memory_order_relaxed); }
    // Cycles of the oscillator per beat (0 in free mode).
    double cyclesPerBeat() const { return m_cyclesPerBeat.load(std::memory_order_relaxed); }

    // ---- phase (audio thread) ----

    // Only in sync mode while the transport plays: the phase the song position ppq
    // (quarter notes) implies, reached by a glide or at once.
    void setPhaseFromSongPosition(double ppq, bool playing);
    // One sample: a glide step when a glide runs, then the increment; returns the new phase.
    double advance();
    double phase() const { return m_phase; }
    void setPhase(double phase) { m_phase = phase; }
    bool isGliding() const { return m_gliding.load(std::memory_order_relaxed); }
    double remainingGlide() const { return m_remainingGlide; }
    int32_t glideStepsLeft() const { return m_glideStepsLeft; }

private:
    void updateIncrement();

    double m_phase = 0.0;
    std::atomic<double> m_increment{0.0};
    std::atomic<double> m_cyclesPerBeat{0.0};
    double m_remainingGlide = 0.0;
    double m_glideStep = 0.0;
    int32_t m_glideStepsLeft = 0;
    bool m_glideEnabled;
    std::atomic<bool> m_gliding{false};
};

} // namespace OVN::DSP
