#include "tdsp/element/ChannelConfig.h"

namespace DSP {

unsigned GetNumChannels(ChannelConfig config)
{
    const auto id = static_cast<std::uint32_t>(config);
    if (id >= 15 && id <= 36)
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
