#include "engine/comp/AudioPassRecord.h"

namespace OVN::VLTR::COMP {

void AudioPassRecord::waitForAudioPass()
{
    m_inService.exchange(1);
    m_processed.exchange(0);
    m_event.tryWait(); // a signal left over from an earlier wait
    if (m_inAudioPass.load() == 0)
        return;
    m_waiting.store(1);
    // The mark is looked at again after every wake-up and every slice, so neither a signal
    // meant for an earlier pass nor a pass that ends between the look and the sleep can keep
    // the worker waiting.
    while (m_inAudioPass.load() != 0)
        m_event.waitFor(kWaitSlice);
    m_waiting.store(0);
}

} // namespace OVN::VLTR::COMP
