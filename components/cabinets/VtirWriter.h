#pragma once
// Makes ".vtir" impulse-response files from the bytes of a RIFF WAVE file: the header words,
// then the WAVE bytes scrambled word by word (padded with zero bytes to a whole word).
// Used by content tools and tests on any thread; no shared state.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace OVN::VLTR::COMP {

class VtirWriter {
public:
    // The whole file for the given WAVE bytes; the reserved header words are 0.
    static std::vector<uint8_t> encode(std::span<const uint8_t> wave, uint32_t version, int32_t typeId);
    // Writes encode(...) to path through a temporary file in the same folder and a rename, so
    // a failed write never leaves a partial file. False when anything fails.
    static bool writeFile(const std::filesystem::path& path, std::span<const uint8_t> wave, uint32_t version,
                          int32_t typeId);
};

} // namespace OVN::VLTR::COMP
