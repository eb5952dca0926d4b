#include "engine/dsp/Exp2Table.h"

#include <cmath>

namespace OVN::DSP {

float Exp2Table::s_value[Exp2Table::kLastIndex + 1];
float Exp2Table::s_slope[Exp2Table::kLastIndex + 1];

struct Exp2TableFiller {
    Exp2TableFiller()
    {
        for (int32_t i = 0; i <= Exp2Table::kLastIndex; ++i)
            Exp2Table::s_value[i] = static_cast<float>(std::exp2(static_cast<double>(i) / 60.0 - 20.0));
        for (int32_t i = 0; i < Exp2Table::kLastIndex; ++i)
            Exp2Table::s_slope[i] = Exp2Table::s_value[i + 1] - Exp2Table::s_value[i];
        Exp2Table::s_slope[Exp2Table::kLastIndex] = 0.0f;
    }
};

namespace {
const Exp2TableFiller g_filler;
}

} // namespace OVN::DSP
