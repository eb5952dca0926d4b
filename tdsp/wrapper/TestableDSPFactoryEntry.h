#pragma once
// One named instance the library can create: the name callers list and the creator that builds
// the instance for a channel layout and a sample rate. Entries are made at load and read-only
// afterwards.

#include "tdsp/element/ChannelConfig.h"
#include "tdsp/util/String.h"
#include "tdsp/wrapper/TestableDSP.h"

#include <functional>
#include <memory>

struct TestableDSPFactoryEntry {
    // Answers an empty owner when it cannot build the instance.
    using Creator = std::function<std::unique_ptr<TDSP::v1::TestableDSP>(DSP::ChannelConfig, float)>;

    String name;
    Creator creator;
};
