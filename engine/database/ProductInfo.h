#pragma once
// Product constants used for folder names, file kinds, the favourites folder, the
// foot-controller subscription and the about screen. Any thread.

#include <cstdint>

namespace OVN::VLTR::APP {

inline constexpr const char* productName = "Vellatone 7";
inline constexpr const char* creatorCodeText = "Ov$T";
// The four characters of creatorCodeText read big-endian.
inline constexpr uint32_t creatorCode = 0x4F762454;
inline constexpr const char* releaseYearText = "2024";

} // namespace OVN::VLTR::APP
