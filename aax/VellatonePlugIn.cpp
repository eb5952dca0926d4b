#include "aax/VellatonePlugIn.h"

#include "engine/instrument/VellatoneInstrument.h"
#include "sys/aax/AAX.h"

VellatonePlugIn::VellatonePlugIn(const OVN::AB::ChannelConfiguration& configuration) : InterfaceAAX(configuration) {}

void VellatonePlugIn::registerChannelConfigurations() {
    using OVN::AB::registerChannelConfiguration;
    if (OVN::AB::productConfigurationsRegistered())
        return;
    registerChannelConfiguration({AAX_FourCharCode("vtMM"), AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, 1, 0, {}, {}});
    registerChannelConfiguration({AAX_FourCharCode("vtMS"), AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, 1, 0, {}, {}});
    registerChannelConfiguration({AAX_FourCharCode("vtSS"), AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 1, 0, {}, {}});
    OVN::AB::markProductConfigurationsRegistered();
}

std::unique_ptr<OVN::AB::InterfaceAAX> VellatonePlugIn::createEngine(const OVN::AB::ChannelConfiguration& configuration) {
    auto engine = std::make_unique<VellatonePlugIn>(configuration);
    engine->attachInstrument(std::make_unique<OVN::VLTR::AUDIO::VellatoneInstrument>(engine.get()));
    if (!engine->start())
        return nullptr;
    // Set up: from now on the instrument may ask for rate conversions.
    if (auto* instrument = dynamic_cast<OVN::VLTR::AUDIO::VellatoneInstrument*>(engine->instrument()))
        instrument->enableSampleRateRequests();
    return engine;
}
