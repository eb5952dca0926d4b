#pragma once
// Layout of the scrambled impulse-response files (".vtir"): a header of eighteen
// little-endian 32-bit words, then a RIFF WAVE file XOR-ed word by word with one fixed mask.
// Constants only; usable from any thread.

#include <cstdint>

namespace OVN::VLTR::COMP::Vtir {

// The four-character code 'vtir' as a little-endian word: the file starts with "ritv".
constexpr uint32_t kMagic = 0x76746972u;
// The content generator (tools/cabinets) scrambles with the same value.
constexpr uint32_t kScrambleMask = 0x9E3779B9u;

constexpr uint32_t kHeaderWords = 18; // magic, version, type id, then 15 reserved words
constexpr uint32_t kHeaderBytes = kHeaderWords * 4;

// Cabinet files carry version 2 or higher; the convolution reverb's carry version 1.
constexpr uint32_t kCabinetMinVersion = 2;
constexpr uint32_t kReverbVersion = 1;

constexpr int32_t kTypeControlRoomCustom = 119000;
constexpr int32_t kTypeMatchedCabinetPro = 156000;
constexpr int32_t kTypeConvolutionReverb = 118000;

// Largest payload read into memory: far above any cabinet response and still admitting the
// long reverb responses that share the format, while a damaged or hostile file cannot make
// a reader allocate without bound.
constexpr uint64_t kMaxPayloadBytes = 64ull * 1024 * 1024;

// The file extension, without the dot, compared in lower case.
constexpr const char* kExtension = "vtir";

} // namespace OVN::VLTR::COMP::Vtir
