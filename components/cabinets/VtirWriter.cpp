#include "components/cabinets/VtirWriter.h"

#include "components/cabinets/VtirFormat.h"

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace OVN::VLTR::COMP {

namespace {

void putWord(std::vector<uint8_t>& out, uint32_t word)
{
    out.push_back(static_cast<uint8_t>(word));
    out.push_back(static_cast<uint8_t>(word >> 8));
    out.push_back(static_cast<uint8_t>(word >> 16));
    out.push_back(static_cast<uint8_t>(word >> 24));
}

} // namespace

std::vector<uint8_t> VtirWriter::encode(std::span<const uint8_t> wave, uint32_t version, int32_t typeId)
{
    std::vector<uint8_t> out;
    const size_t words = (wave.size() + 3) / 4;
    out.reserve(Vtir::kHeaderBytes + words * 4);
    putWord(out, Vtir::kMagic);
    putWord(out, version);
    putWord(out, static_cast<uint32_t>(typeId));
    for (uint32_t i = 3; i < Vtir::kHeaderWords; ++i)
        putWord(out, 0);
    for (size_t w = 0; w < words; ++w) {
        uint32_t word = 0;
        for (size_t b = 0; b < 4; ++b) {
            const size_t at = w * 4 + b;
            if (at < wave.size())
                word |= static_cast<uint32_t>(wave[at]) << (8 * b);
        }
        putWord(out, word ^ Vtir::kScrambleMask);
    }
    return out;
}

bool VtirWriter::writeFile(const std::filesystem::path& path, std::span<const uint8_t> wave, uint32_t version,
                           int32_t typeId)
{
    const std::vector<uint8_t> bytes = encode(wave, version, typeId);
    std::filesystem::path temp = path;
    temp += ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    std::error_code error;
    if (ok)
        std::filesystem::rename(temp, path, error);
    if (!ok || error) {
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

} // namespace OVN::VLTR::COMP
