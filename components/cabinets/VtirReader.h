#pragma once
// Reads ".vtir" impulse-response files: checks the header, unscrambles the payload into a
// caller's memory stream and opens an audio decoder over the WAVE data there. Runs on the
// thread that loads impulse responses (the user-interface thread); no shared state.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace OVN::GP {
class MemoryStream;
}

namespace OVN::VLTR::COMP {

class AudioDecoder;

class VtirReader {
public:
    // True when the path's extension, without the dot and in lower case, is "vtir".
    static bool isImpulseResponsePath(const std::filesystem::path& path);

    // The cabinet impulse-response reader: a decoder over the unscrambled WAVE data of the
    // file, or null. Accepts version 2 or higher made for requestedType or for the custom
    // control room (119000). Refuses a file whose payload exceeds the size cap, whose WAVE
    // structure does not fit the bytes present (a truncated or damaged file) or that the
    // decoder rejects. A trailing partial word is ignored. The stream receives the WAVE bytes
    // and must outlive the decoder; the caller owns both and closes the decoder when done.
    static std::unique_ptr<AudioDecoder> openCabinetResponse(const std::filesystem::path& path,
                                                             GP::MemoryStream& stream, int32_t requestedType);

    // XORs every whole little-endian word of data with the scramble mask; applying it twice
    // gives the bytes back. A trailing partial word is left alone.
    static void unscramble(uint8_t* data, size_t bytes);

    // True when data hold one RIFF WAVE file whose chunks all lie inside it, with a "fmt " and
    // a "data" chunk, followed by at most three padding bytes (the rest of the last word).
    static bool isCompleteRiffWave(const uint8_t* data, uint64_t bytes);
};

} // namespace OVN::VLTR::COMP
