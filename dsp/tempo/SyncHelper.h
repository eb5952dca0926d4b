#pragma once
// A rate (or, with the inverted knob, a period) that runs either free, from a knob through a
// curve between two limits, or locked to the host tempo as a note value chosen by the knob.
// Delay times, LFO rates and the like keep one each. The setters run on whichever thread
// changes the owner's parameter, setTempo on the audio thread; every value that changes after
// set-up is a relaxed atomic, so readers on other threads see whole values. The configuration
// (ranges, curve, note range, knob sense) is set once by the owner's constructor.

#include "dsp/tempo/TempoTap.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace OVN::DSP {

class SyncHelper {
public:
    // Free-mode curves from the knob to the rate.
    enum Curve : int32_t {
        kLinear = 0,
        kPower = 1,
        kExponential = 2,
        kPitch = 3,
        kPitchPower = 4,
        kCallback = 5,
        kReciprocal = 6,
        kReciprocalPower = 7,
    };
    // getValue kinds.
    enum ValueKind : int32_t { kRateHz = 0, kKnob = 1, kMidiNote = 2 };

    // Note values: index 22 is a quarter note, 28 a whole note.
    static constexpr int32_t kFirstNoteIndex = 1;
    static constexpr int32_t kLastNoteIndex = 39;
    static constexpr int32_t kQuarterNoteIndex = 22;
    static constexpr double kLowestTapBpm = 20.0;

    SyncHelper();
    virtual ~SyncHelper() = default;
    SyncHelper(const SyncHelper&) = delete;
    SyncHelper& operator=(const SyncHelper&) = delete;

    // ---- configuration (owner's constructor) ----

    // Both modes get the same limits in Hz.
    void setRange(double minimum, double maximum);
    // Limits per mode in Hz, in this argument order; values not above 0 become 0.
    void setRanges(double syncedMinimum, double freeMinimum, double syncedMaximum, double freeMaximum);
    void setValueCurve(Curve kind, double exponent);
    // First and last allowed note-value index.
    void setSyncRange(int32_t first, int32_t last);
    // Set: the knob sets a period (high knob = slow) rather than a rate.
    void setInverted(bool inverted);

    // ---- settings ----

    void setSampleRate(double sampleRate);
    // Listener form: beats per minute. When synced the knob is applied again at the new tempo.
    void setTempo(double bpm);
    // Keeps the current rate, clamped into the new mode's range, and moves the knob to the
    // matching place of the new mode. No change when the mode stays.
    void setSyncEnabled(bool on);
    // Synced: the note the knob selects at the current tempo (not clamped); free: the curve.
    void setNormalizedValue(double knob);
    // Rate in Hz, clamped to the current mode's range; the knob follows (synced: the centre
    // of the nearest allowed note value's step).
    void setValue(double rateHz);
    // On a press: taps the detector and, once it holds a tempo, sets the rate to its average
    // interval. Releases do nothing.
    void tap(bool pressed);

    // ---- readings ----

    bool isSyncEnabled() const { return m_sync.load(std::memory_order_relaxed); }
    // kRateHz the rate, kKnob the knob position, any other kind the rate as a MIDI note number.
    double getValue(int32_t kind) const;
    double rate() const { return m_rate.load(std::memory_order_relaxed); }
    double knob() const { return m_knob.load(std::memory_order_relaxed); }
    double beatsPerSecond() const { return m_beatsPerSecond.load(std::memory_order_relaxed); }
    double sampleRate() const { return m_sampleRate.load(std::memory_order_relaxed); }
    // The rate of a note value at the current tempo; in free mode clamped to the free range.
    double rateFromSyncIndex(int32_t index) const;
    // The note-value index the knob selects.
    int32_t syncIndexForKnob(double knob) const;
    // The free-mode rate of a knob position.
    double freeRate(double knob) const;
    // Synced: the note-value text of the knob; free: "%3.2f Hz" of the free-mode rate.
    std::string formatValue(double knob) const;
    // "%4.0f ms" of the free-mode period of the knob.
    std::string formatPeriodMs(double knob) const;
    // "1/512" ... "8/1."; "Error!" outside the table.
    static const char* noteValueText(int32_t index);

    TempoTap& tapDetector() { return m_tap; }
    const TempoTap& tapDetector() const { return m_tap; }
    int32_t firstSyncIndex() const { return m_firstIndex; }
    int32_t lastSyncIndex() const { return m_lastIndex; }

protected:
    // The free-mode curve's own knob variable (the knob sense applied).
    double curveVariable(double knob) const;
    double knobFromCurveVariable(double variable) const;
    // The knob position of a rate: synced the nearest note's step centre, free the curve's
    // inverse.
    double knobForRate(double rateHz, bool synced) const;
    double clampToMode(double rateHz, bool synced) const;
    // The rate of a note value at the current tempo, unclamped.
    double noteRate(int32_t index) const;

private:
    // Set-up, written by the owner's constructor only.
    double m_syncedMinimum = 0.0;
    double m_freeMinimum = 0.0;
    double m_syncedMaximum = 1.0;
    double m_freeMaximum = 1.0;
    Curve m_curve = kLinear;
    double m_exponent = 1.0;
    bool m_inverted = false;
    int32_t m_firstIndex = kFirstNoteIndex;
    int32_t m_lastIndex = kLastNoteIndex;
    float m_dottedFactor = 2.0f / 3.0f;
    double m_tripletFactor = 1.5;

    std::atomic<double> m_beatsPerSecond{2.0};
    std::atomic<double> m_sampleRate{1.0};
    std::atomic<double> m_rate{1.0};
    std::atomic<double> m_knob{0.0};
    std::atomic<bool> m_sync{false};
    TempoTap m_tap{kLowestTapBpm};
};

} // namespace OVN::DSP
