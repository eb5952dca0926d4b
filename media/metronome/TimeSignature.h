#pragma once
// The metronome's time signature: clicks per bar, note value, clicks per tempo beat, which
// clicks take the first sample and which clicks sound. A plain value; the table of the 29
// signatures the metronome offers is constant.

#include <array>
#include <cstdint>
#include <string>

namespace OVN::VLTR::COMP {

struct TimeSignature {
    std::string name;
    int32_t upper = 4;       // clicks per bar
    int32_t under = 4;       // note value: display, matching and host sync only
    float multiple = 1.0f;   // clicks per tempo beat
    uint32_t clickMask = 0x1;          // bit i: click i uses the first sample
    uint32_t silenceMask = 0xFFFFFFFF; // bit i: click i sounds

    // Bit i of a mask, i taken modulo 32.
    static bool bit(uint32_t mask, int32_t index) { return ((mask >> (uint32_t(index) % 32u)) & 1u) != 0; }
};

// Equal in the five values; the name is not compared.
bool sameTimeSignature(const TimeSignature& a, const TimeSignature& b);

constexpr size_t kTimeSignatureCount = 29;
constexpr int32_t kDefaultTimeSignature = 3; // "4/4"

const std::array<TimeSignature, kTimeSignatureCount>& TimeSignatureTable();
// Index of the first table entry equal to the signature; 0 ("none") when there is none.
int32_t findTimeSignature(const TimeSignature& signature);

} // namespace OVN::VLTR::COMP
