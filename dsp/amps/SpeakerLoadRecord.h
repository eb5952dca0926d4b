#pragma once
// The speaker-load description a cabinet hands to the amplifier in front of it: three filter
// sections given as s-plane roots in Hz (real, imaginary), their gains and an output gain.
// Plain data; copied by whichever thread passes it on.

namespace OVN::DSP {

struct SpeakerLoadRecord {
    static constexpr int kFlatKind = 27;
    static constexpr int kMaxKind = 27;

    // 0-3 section A zeros, 4-7 its poles, 8 its gain; 9-17 section B likewise; 18-19 section
    // C zero, 20-21 its pole, 22 its gain; 23 output gain factor.
    float values[24];
};

} // namespace OVN::DSP
