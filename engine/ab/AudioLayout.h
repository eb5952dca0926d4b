#pragma once
// Channel layouts of audio buses: the layout code a bus reports and the number of channels a
// block of that layout holds. Pure functions, callable from any thread.

#include <cstdint>

namespace OVN::AB {

// Codes 0..9 name the layouts from none to 7.1; any other code stands for an 8-channel bus.
constexpr uint32_t kLayoutNone = 0;
constexpr uint32_t kLayoutMono = 1;
constexpr uint32_t kLayoutStereo = 2;
// The code for channel counts that no layout describes.
constexpr uint32_t kLayoutUnknown = 255;

uint32_t channelsForLayoutCode(uint32_t code);
uint32_t layoutCodeForChannels(uint32_t channels);

} // namespace OVN::AB
