#pragma once
// Helpers shared by the compressed-document tests: sample data, temporary files, a runner for
// Debian's Python and a builder for hand-made documents in either byte order.

#include "platform/MemoryStorage.h"
#include "platform/compression/ZLibStorage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace compression_test {

using Bytes = std::vector<uint8_t>;

// Data that compresses partly: runs of words with random bytes mixed in.
inline Bytes sampleData(size_t size, uint32_t seed)
{
    static const char* const words[] = {"amp ", "cab ", "gain ", "tone ", "drive ", "room "};
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        if (random() % 4 == 0) {
            data.push_back(static_cast<uint8_t>(random()));
        } else {
            for (const char* c = words[random() % 6]; *c && data.size() < size; ++c)
                data.push_back(static_cast<uint8_t>(*c));
        }
    }
    return data;
}

inline Bytes randomData(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

inline std::string tempPath(const std::string& name)
{
    return testing::TempDir() + "vt_compress_" + std::to_string(::getpid()) + "_" + name;
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string utf16Path(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

// Runs a Python script with Debian's interpreter; its exit code (0: the checks passed).
inline int runPython(const std::string& script, const std::vector<std::string>& args)
{
    const std::string scriptPath = tempPath("check.py");
    std::ofstream(scriptPath) << script;
    std::string command = std::string(VT_PYTHON) + " " + scriptPath;
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compresses data with a ZLibStorage over a memory block, in pieces of the given size.
inline Bytes compress(const Bytes& data, size_t pieceSize = SIZE_MAX)
{
    OVN::GP::MemoryStorage memory;
    memory.openGrowing(OVN::GP::kModeWrite, 1024, 0.5f);
    {
        OVN::GP::ZLibStorage zlib;
        EXPECT_TRUE(zlib.open(&memory, 0));
        for (size_t at = 0; at < data.size(); at += pieceSize) {
            const size_t size = std::min(pieceSize, data.size() - at);
            EXPECT_EQ(zlib.write(data.data() + at, size), size);
        }
        EXPECT_EQ(zlib.tell(), static_cast<int64_t>(data.size()));
    } // closing finishes the stream
    return Bytes(memory.data(), memory.data() + memory.position());
}

// Builds documents byte by byte, for layouts our writer never makes (big-endian, old chunks).
struct DocumentBuilder {
    Bytes bytes;
    bool bigEndian = false;

    DocumentBuilder& raw(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    DocumentBuilder& raw(const Bytes& data)
    {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    DocumentBuilder& u8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    DocumentBuilder& u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    // Document header: tag, format, magic, name (32 bytes, zero-padded), version.
    DocumentBuilder& header(const std::string& name, uint32_t version, uint32_t format = 2,
                            const std::string& magic = "#OV#CS#Document#")
    {
        raw(bigEndian ? "-ov-" : "-vo-").u32(format).raw(magic);
        std::string padded = name.substr(0, 32);
        padded.resize(32, '\0');
        return raw(padded).u32(version);
    }
    // Chunk of format 2 with the given fields and payload.
    DocumentBuilder& chunk(uint32_t id, uint32_t method, const Bytes& payload,
                           uint32_t uncompressedSize)
    {
        raw(bigEndian ? "data" : "atad").u32(2).u32(id).u32(method);
        u32(static_cast<uint32_t>(payload.size())).u32(uncompressedSize);
        return raw(payload);
    }
};

} // namespace compression_test
