#pragma once
// The speaker-load filter of an amplifier model: up to three biquad sections (A, B, C) made
// from a cabinet's speaker-load record by the bilinear transform, summed and scaled. set and
// configure run on any thread (the cabinet's, the user interface's, the life-cycle thread);
// they compute a whole coefficient set and publish it. pickUp, process and reset run on the
// audio thread (or the life-cycle thread while the audio thread does not run the model).

#include "dsp/amps/PublishedSet.h"
#include "dsp/amps/SpeakerLoadRecord.h"

#include <atomic>

namespace OVN::DSP {

class SpeakerLoadFilter {
public:
    struct Coefficients {
        // One lane per section (0 A, 1 B, 2 C); lane 3 stays zero.
        float b0[4], b1[4], b2[4], a1[4], a2[4];
        float outputGain;
    };

    struct Options {
        // Most models keep sections A and B silent (gain 0 in place of the record's gains).
        bool sectionsAB = false;
        // True: the model's output gain goes into the numerators and the filter's own output
        // gain is 1; false: the output gain is applied after the sum.
        bool gainInNumerators = false;
        float modelOutputGain = 1.0f;
    };

    // The flat load, or the record's filter. Records whose filter is not finite, not stable or
    // has coefficients beyond 1e6 fall back to the flat load, so a damaged record can never
    // make the output NaN.
    static Coefficients compute(int kind, const SpeakerLoadRecord* record, float k, const Options& options);
    static Coefficients flat(const Options& options);

    // bilinearScale = rate / pi of the rate the filter runs at. Keeps the last record, so a
    // new rate recomputes it. Publishes and picks up at once: call it only where the audio
    // thread does not run the model (init, prepare).
    void configure(float bilinearScale, const Options& options);
    // kind 27 or no record: the flat load.
    void set(int kind, const SpeakerLoadRecord* record);

    // Takes a newly published set, if any.
    void pickUp()
    {
        if (const Coefficients* c = m_published.take())
            m_active = *c;
    }
    void reset();
    float process(float d)
    {
        float sum = 0.0f;
        for (int lane = 0; lane < 4; ++lane) {
            const float out = m_active.b0[lane] * d + m_z1[lane];
            m_z1[lane] = m_active.b1[lane] * d - m_active.a1[lane] * out + m_z2[lane];
            m_z2[lane] = m_active.b2[lane] * d - m_active.a2[lane] * out;
            sum += out;
        }
        return sum * m_active.outputGain;
    }
    const Coefficients& active() const { return m_active; }

private:
    void publishLocked();

    // Writer side, guarded by m_writerBusy.
    std::atomic_flag m_writerBusy = ATOMIC_FLAG_INIT;
    float m_bilinearScale = 1.0f;
    Options m_options;
    int m_kind = SpeakerLoadRecord::kFlatKind;
    bool m_hasRecord = false;
    SpeakerLoadRecord m_record{};

    PublishedSet<Coefficients> m_published;

    // Audio side.
    Coefficients m_active{};
    float m_z1[4]{};
    float m_z2[4]{};
};

} // namespace OVN::DSP
