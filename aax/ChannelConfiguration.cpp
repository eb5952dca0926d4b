#include "aax/ChannelConfiguration.h"

#include "sys/aax/AAX.h"

namespace OVN::AB {

namespace {

std::vector<ChannelConfiguration>& list() {
    static std::vector<ChannelConfiguration> configurations;
    return configurations;
}

bool g_productRegistered = false;

} // namespace

const std::vector<ChannelConfiguration>& channelConfigurations() { return list(); }

void registerChannelConfiguration(const ChannelConfiguration& configuration) { list().push_back(configuration); }

void addDefaultChannelConfigurations() {
    registerChannelConfiguration({AAX_FourCharCode("ovMS"), AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, 0, 0, {}, {}});
    registerChannelConfiguration({AAX_FourCharCode("ovSS"), AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 0, 0, {}, {}});
}

bool productConfigurationsRegistered() { return g_productRegistered; }

void markProductConfigurationsRegistered() { g_productRegistered = true; }

void clearChannelConfigurations() {
    list().clear();
    g_productRegistered = false;
}

} // namespace OVN::AB
