#pragma once
// One stage-table lookup of the amplifier models: clamp the entry index, extrapolate along
// the end entries' slopes beyond the table. Audio thread; no division, no branch on data.

#include "dsp/amps/tables/TableBase.h"

#include <algorithm>

namespace OVN::DSP {

// A stage lane as the models copy it from their table.
struct StageLane {
    float scale = 0.0f;
    float offset = 0.0f;
    float lower = 0.0f; // -centre index
    float upper = 0.0f; // entries - 1 - centre index
    float feedback = 0.0f;
    const WaveShapingTables::TableBase::Entry* data = nullptr;

    void copyFrom(const WaveShapingTables::TableBase& table)
    {
        scale = table.inputScale();
        offset = table.fractionalOffset();
        lower = static_cast<float>(-table.centreIndex());
        upper = static_cast<float>(static_cast<int>(table.entryCount()) - 1 - table.centreIndex());
        feedback = table.feedbackScale();
        data = table.data();
    }

    // p is the position relative to the operating point (input x scale + offset + feedback).
    float lookup(float p) const
    {
        // Written so that a NaN position lands on the lower bound, never outside the table.
        const float pc = std::min(upper, std::max(lower, p));
        const int i = static_cast<int>(pc - lower);
        const float t = p - (static_cast<float>(i) + lower);
        return data[i].value + t * data[i].slope;
    }
};

} // namespace OVN::DSP
