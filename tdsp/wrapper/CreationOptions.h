#pragma once
// The two creation options of an instance (sample-rate text and layout text) read into a
// channel layout and a sample rate. Called by instance creation, which callers serialise; the
// layout table it builds on first use is read-only afterwards.

#include "tdsp/element/ChannelConfig.h"

#include <cstdint>
#include <optional>

struct CreationOptions {
    DSP::ChannelConfig channelConfig = DSP::ChannelConfig::Mono;
    float sampleRate = 0.0f;
};

// Reads options[0] as the sample rate and options[1] as the layout ("Mono", "stereo", "2",
// "5->5", ...); nothing when the count is not 2, the rate is unreadable or not a finite
// positive number, or the layout is not known. A null array counts as two null texts.
std::optional<CreationOptions> parseCreationOptions(std::int32_t numOptions, const char* const* options);
