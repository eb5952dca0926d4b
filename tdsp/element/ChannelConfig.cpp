#include "tdsp/element/ChannelConfig.h"

#include <array>

namespace DSP {

namespace {

constexpr std::uint32_t kFirstMapping = 15;
constexpr std::uint32_t kLastMapping = 36;

// Names of the ids that are not mappings; ids 8 and 40 share "5.1".
constexpr std::array<const char*, 15> kLowNames = {"Mono", "Stereo", "Mid-Side", "LRC", "LRS",
    "LCRS", "Quad", "5.0", "5.1", "7.0", "7.0 SDDS", "7.0.2", "7.1", "7.1 SDDS", "7.1.2"};
constexpr std::array<const char*, 10> kHighNames = {"?", "LCR", "5.0 FILM", "5.1", "5.1 DTS",
    "5.1 FILM", "7.0 FILM", "7.1 FILM", "7.1.2 FILM", "7.0.2 FILM"};

} // namespace

String GetChannelConfigName(ChannelConfig config)
{
    const auto id = static_cast<std::uint32_t>(config);
    if (id < kLowNames.size())
        return kLowNames[id];
    if (IsChannelMappingConfig(config)) {
        const String count = String::number(id - 12);
        return String("%1->%1").arg(count).arg(count);
    }
    if (id - 37 < kHighNames.size())
        return kHighNames[id - 37];
    return "?";
}

bool IsChannelMappingConfig(ChannelConfig config)
{
    const auto id = static_cast<std::uint32_t>(config);
    return id >= kFirstMapping && id <= kLastMapping;
}

unsigned GetNumChannels(ChannelConfig config)
{
    const auto id = static_cast<std::uint32_t>(config);
    if (IsChannelMappingConfig(config))
        return id - 12;
    switch (id) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
    case 38:
        return 3;
    case 5:
    case 6:
        return 4;
    case 7:
    case 39:
        return 5;
    case 8:
    case 40:
    case 41:
    case 42:
        return 6;
    case 9:
    case 10:
    case 43:
        return 7;
    case 12:
    case 13:
    case 44:
        return 8;
    case 11:
    case 46:
        return 9;
    case 14:
    case 45:
        return 10;
    default:
        return 0;
    }
}

} // namespace DSP
