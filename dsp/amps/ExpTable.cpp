#include "dsp/amps/ExpTable.h"

namespace OVN::DSP {

ExpTable::Entry ExpTable::s_entries[ExpTable::kLastIndex + 1];
// Defined after the entries so that it runs after their zero initialisation.
ExpTable::Filler ExpTable::s_filler;

ExpTable::Filler::Filler()
{
    s_entries[0].value = static_cast<float>(std::exp2(-20.0));
    for (int i = 1; i <= kLastIndex; ++i)
        s_entries[i].value = static_cast<float>(std::exp2(static_cast<double>(i) / kStepsPerOctave - 20.0));
    for (int i = 0; i < kLastIndex; ++i)
        s_entries[i].slope = s_entries[i + 1].value - s_entries[i].value;
    s_entries[kLastIndex].slope = 0.0f;
}

} // namespace OVN::DSP
