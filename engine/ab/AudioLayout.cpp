#include "engine/ab/AudioLayout.h"

#include <iterator>

namespace OVN::AB {

namespace {

// Codes 3 and 4 are two three-channel layouts (LCR and LRS); from code 5 on each code adds a
// channel.
constexpr uint32_t kChannelsOfCode[] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
constexpr uint32_t kCodeOfChannels[] = {0, 1, 2, 3, 5, 6, 7, 8, 9};
constexpr uint32_t kLargestLayoutChannels = 8;

} // namespace

uint32_t channelsForLayoutCode(uint32_t code) {
    return code < std::size(kChannelsOfCode) ? kChannelsOfCode[code] : kLargestLayoutChannels;
}

uint32_t layoutCodeForChannels(uint32_t channels) {
    return channels < std::size(kCodeOfChannels) ? kCodeOfChannels[channels] : kLayoutUnknown;
}

} // namespace OVN::AB
