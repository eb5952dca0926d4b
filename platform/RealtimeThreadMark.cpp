#include "platform/RealtimeThreadMark.h"

namespace OVN::GP {

namespace {
thread_local bool t_insideAudioCallback = false;
}

void RealtimeThreadMark::enter() noexcept
{
    t_insideAudioCallback = true;
}

void RealtimeThreadMark::leave() noexcept
{
    t_insideAudioCallback = false;
}

bool RealtimeThreadMark::isSet() noexcept
{
    return t_insideAudioCallback;
}

} // namespace OVN::GP
