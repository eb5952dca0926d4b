#pragma once
// The audio binding of the input/output unit: embeds the rack's input and output stage and
// owns the unit's parameters. The audio rack reads the host-bypass parameter through it.

#include "engine/inout/InOutProcessor.h"

namespace OVN::VLTR::COMP {

class InOutProcessorCompAU {
public:
    OVN::VLTR::AUDIO::InOutProcessor& processor() { return m_processor; }
    // The "VST3 Bypass" parameter is on.
    bool isVst3BypassOn() const { return m_processor.isVst3Bypass(); }

private:
    OVN::VLTR::AUDIO::InOutProcessor m_processor;
};

} // namespace OVN::VLTR::COMP
