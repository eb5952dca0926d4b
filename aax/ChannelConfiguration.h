#pragma once
// One channel configuration the plug-in offers a host (stem formats, side chain, MIDI output,
// aux outputs) and the process-wide list of them, which the effect description declares and
// each instance searches when it starts. The list is filled on the host's main thread before
// any instance exists and is not changed while instances live.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::AB {

struct ChannelConfiguration {
    uint32_t plugInId = 0; // four-character code, the component's native plug-in id
    int32_t inputStemFormat = 0;
    int32_t outputStemFormat = 0;
    uint8_t sideChainInput = 0;
    uint8_t midiOutput = 0;
    std::vector<int32_t> auxOutputStemFormats;
    std::vector<std::string> auxOutputStemNames;
};

// The list, in registration order.
const std::vector<ChannelConfiguration>& channelConfigurations();
void registerChannelConfiguration(const ChannelConfiguration& configuration);
// Appends the two default configurations (mono in / stereo out, stereo in / stereo out).
void addDefaultChannelConfigurations();
// Whether the product registered configurations of its own.
bool productConfigurationsRegistered();
void markProductConfigurationsRegistered();
// Empties the list and clears the mark (module unload, and tests).
void clearChannelConfigurations();

} // namespace OVN::AB
