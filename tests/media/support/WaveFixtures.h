#pragma once
// Test helpers for WAV data: builds RIFF bytes chunk by chunk, opens decoders over memory and
// runs outside tools (sox, Debian's Python) whose answers the tests compare with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vt_media_test {

using Bytes = std::vector<uint8_t>;

void putU16(Bytes& b, uint32_t v);
void putU32(Bytes& b, uint32_t v);
void putId(Bytes& b, const char* id);

// A chunk with its header; an odd body is followed by a zero pad byte only when `pad` is set.
void putChunk(Bytes& b, const char* id, const Bytes& body, bool pad = true);
// A 16-byte "fmt " body.
Bytes formatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// "RIFF", size, "WAVE" around the chunk bytes; riffSize -1 means the true size.
Bytes riffWave(const Bytes& chunks, int64_t riffSize = -1);
// A complete 16-bit PCM file with samples s[i] = (i * 37 + c * 1000) % 20000 - 10000.
Bytes pcm16File(uint16_t channels, uint32_t frames);
int16_t pcm16Sample(uint32_t frame, uint32_t channel);

uint32_t readU32(const Bytes& b, size_t at);
Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

// Runs a shell command; answers its standard output, and its exit status through `status`.
std::string run(const std::string& command, int* status = nullptr);
// The command line prefix for Debian's Python.
std::string python();
std::string quoted(const std::filesystem::path& path);

} // namespace vt_media_test
