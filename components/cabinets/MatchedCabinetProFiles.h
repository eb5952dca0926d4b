#pragma once
// Where the matched cabinet pro finds its impulse responses: one cabinet and one room file per
// cabinet index (0..25, one per amplifier voicing) and variation (A, B), named by the cabinet's
// file stem. Pure functions; any thread.

#include <cstdint>
#include <filesystem>

namespace OVN::VLTR::COMP {

class MatchedCabinetProFiles {
public:
    static constexpr int32_t kCabinetCount = 26;
    // Below the content folder.
    static constexpr const char* kFolderName = "Matched Cabinet Pro";

    // The file stem of a cabinet index, or null outside 0..25.
    static const char* stem(int32_t cabinetIndex);
    // folder / "<stem>_<A|B>.vtir"; empty for an index without a stem.
    static std::filesystem::path cabinetFile(const std::filesystem::path& folder, int32_t cabinetIndex,
                                             bool variationB);
    // folder / "<stem>_room_<A|B>.vtir"; empty for an index without a stem.
    static std::filesystem::path roomFile(const std::filesystem::path& folder, int32_t cabinetIndex, bool variationB);
};

} // namespace OVN::VLTR::COMP
