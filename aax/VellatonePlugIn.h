#pragma once
// The product's plug-in object: the plug-in engine of one instance, created with its
// instrument when the instance's parameters object initialises. It also registers the
// channel configurations the product offers. Host main thread, except what the engine runs
// on the audio thread.

#include "aax/InterfaceAAX.h"

#include <memory>

class VellatonePlugIn : public OVN::AB::InterfaceAAX {
public:
    explicit VellatonePlugIn(const OVN::AB::ChannelConfiguration& configuration);

    // The product's three configurations (mono/mono, mono/stereo, stereo/stereo, each with a
    // side-chain input), then the mark that they are the product's own. Once per process.
    static void registerChannelConfigurations();
    // A started engine with its instrument for that configuration; null when it does not start.
    static std::unique_ptr<OVN::AB::InterfaceAAX> createEngine(const OVN::AB::ChannelConfiguration& configuration);
};
