#include "components/cabinets/MatchedCabinetProFiles.h"

#include <string>

namespace OVN::VLTR::COMP {

namespace {

constexpr const char* kStems[MatchedCabinetProFiles::kCabinetCount] = {
    "ACBox",         "BassPro",      "Citrus",     "CoolPlex",      "Riraveroz",   "ZezeVerov",   "HotPlex",
    "VorIraz",       "DozoZuz",      "Jump",       "Vude800",       "Plex",        "Davidiza",    "TwangReverb",
    "TweedDelight",  "Tweedman",     "Ultrasonic", "Vad51",         "Rovaviz",     "DevoZivarev", "FireBreather",
    "ZazaZadovo",    "VodivEver100", "ZUDodEZ",    "ReverbDelight", "BassRage",
};

std::filesystem::path fileOf(const std::filesystem::path& folder, int32_t cabinetIndex, const char* infix,
                             bool variationB)
{
    const char* stem = MatchedCabinetProFiles::stem(cabinetIndex);
    if (stem == nullptr)
        return {};
    return folder / (std::string(stem) + infix + (variationB ? "B" : "A") + ".vtir");
}

} // namespace

const char* MatchedCabinetProFiles::stem(int32_t cabinetIndex)
{
    return cabinetIndex >= 0 && cabinetIndex < kCabinetCount ? kStems[cabinetIndex] : nullptr;
}

std::filesystem::path MatchedCabinetProFiles::cabinetFile(const std::filesystem::path& folder, int32_t cabinetIndex,
                                                          bool variationB)
{
    return fileOf(folder, cabinetIndex, "_", variationB);
}

std::filesystem::path MatchedCabinetProFiles::roomFile(const std::filesystem::path& folder, int32_t cabinetIndex,
                                                       bool variationB)
{
    return fileOf(folder, cabinetIndex, "_room_", variationB);
}

} // namespace OVN::VLTR::COMP
