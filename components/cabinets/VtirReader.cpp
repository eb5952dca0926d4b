#include "components/cabinets/VtirReader.h"

#include "components/cabinets/SndfileDecoder.h"
#include "components/cabinets/VtirFormat.h"
#include "platform/FileStorage.h"
#include "platform/MemoryStream.h"

#include <cstring>

namespace OVN::VLTR::COMP {

namespace {

uint32_t loadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

void storeWord(uint8_t* p, uint32_t word)
{
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
    p[2] = static_cast<uint8_t>(word >> 16);
    p[3] = static_cast<uint8_t>(word >> 24);
}

bool hasTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

} // namespace

bool VtirReader::isImpulseResponsePath(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    if (extension.empty() || extension[0] != '.')
        return false;
    extension.erase(0, 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension == Vtir::kExtension;
}

void VtirReader::unscramble(uint8_t* data, size_t bytes)
{
    for (size_t at = 0; at + 4 <= bytes; at += 4)
        storeWord(data + at, loadWord(data + at) ^ Vtir::kScrambleMask);
}

bool VtirReader::isCompleteRiffWave(const uint8_t* data, uint64_t bytes)
{
    if (bytes < 12 || !hasTag(data, "RIFF") || !hasTag(data + 8, "WAVE"))
        return false;
    const uint64_t end = static_cast<uint64_t>(loadWord(data + 4)) + 8;
    if (end > bytes || bytes - end >= 4)
        return false;
    bool haveFormat = false;
    bool haveData = false;
    uint64_t at = 12;
    while (at < end) {
        if (end - at < 8)
            return false;
        const uint64_t size = loadWord(data + at + 4);
        const uint64_t next = at + 8 + size + (size & 1);
        if (next > end)
            return false;
        if (hasTag(data + at, "fmt "))
            haveFormat = haveFormat || size >= 16;
        else if (hasTag(data + at, "data"))
            haveData = true;
        at = next;
    }
    return haveFormat && haveData;
}

std::unique_ptr<AudioDecoder> VtirReader::openCabinetResponse(const std::filesystem::path& path,
                                                              GP::MemoryStream& stream, int32_t requestedType)
{
    if (!isImpulseResponsePath(path))
        return nullptr;
    // The storage closes the file when it goes out of scope, on every path out.
    GP::FileStorage file;
    if (!file.open(path.u16string(), GP::kModeRead))
        return nullptr;
    const uint64_t fileSize = file.size();
    if (fileSize < Vtir::kHeaderBytes)
        return nullptr;

    uint8_t header[Vtir::kHeaderBytes];
    if (file.read(header, sizeof header) != sizeof header)
        return nullptr;
    const uint32_t magic = loadWord(header);
    const uint32_t version = loadWord(header + 4);
    const auto typeId = static_cast<int32_t>(loadWord(header + 8));
    if (version < Vtir::kCabinetMinVersion)
        return nullptr;
    if (magic != Vtir::kMagic || (typeId != requestedType && typeId != Vtir::kTypeControlRoomCustom))
        return nullptr;

    // Whole words only: a trailing partial word is not part of the payload.
    const uint64_t payloadBytes = (fileSize - Vtir::kHeaderBytes) & ~uint64_t{3};
    if (payloadBytes == 0 || payloadBytes > Vtir::kMaxPayloadBytes)
        return nullptr;

    GP::MemoryStorage& memory = stream.memory();
    memory.close();
    if (!memory.openOwned(GP::kModeReadWrite, payloadBytes, payloadBytes) || memory.size() < payloadBytes)
        return nullptr;
    if (file.read(memory.data(), payloadBytes) != payloadBytes)
        return nullptr;
    unscramble(memory.data(), payloadBytes);
    if (!isCompleteRiffWave(memory.data(), payloadBytes))
        return nullptr;

    memory.seek(0, GP::kSeekStart);
    auto decoder = std::make_unique<SndfileDecoder>();
    if (!decoder->open(memory, static_cast<int64_t>(payloadBytes)))
        return nullptr;
    return decoder;
}

} // namespace OVN::VLTR::COMP
