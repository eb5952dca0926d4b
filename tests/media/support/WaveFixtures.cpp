#include "WaveFixtures.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vt_media_test {

void putU16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void putU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void putId(Bytes& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(id[i]));
}

void putChunk(Bytes& b, const char* id, const Bytes& body, bool pad)
{
    putId(b, id);
    putU32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2 != 0)
        b.push_back(0);
}

Bytes formatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes b;
    putU16(b, tag);
    putU16(b, channels);
    putU32(b, rate);
    putU32(b, rate * channels * (bits / 8));
    putU16(b, channels * (bits / 8));
    putU16(b, bits);
    return b;
}

Bytes riffWave(const Bytes& chunks, int64_t riffSize)
{
    Bytes b;
    putId(b, "RIFF");
    putU32(b, riffSize < 0 ? uint32_t(4 + chunks.size()) : uint32_t(riffSize));
    putId(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

int16_t pcm16Sample(uint32_t frame, uint32_t channel)
{
    return int16_t(int32_t((frame * 37 + channel * 1000) % 20000) - 10000);
}

Bytes pcm16File(uint16_t channels, uint32_t frames)
{
    Bytes data;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            putU16(data, uint16_t(pcm16Sample(f, c)));
    Bytes chunks;
    putChunk(chunks, "fmt ", formatBody(1, channels, 44100, 16));
    putChunk(chunks, "data", data);
    return riffWave(chunks);
}

uint32_t readU32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string run(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return output;
}

std::string python()
{
    return std::string(VT_PYTHON);
}

std::string quoted(const std::filesystem::path& path)
{
    std::string q = "'";
    for (char c : path.string()) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

} // namespace vt_media_test
