#include "cores/framework/ParameterStringProvider.h"

#include <cstdio>

namespace ovn::sonbrix::dsp {

std::string ParameterStringProvider::formatValue(int32_t /*index*/, float value) const
{
    char text[64];
    std::snprintf(text, sizeof text, "%3.1f %%", static_cast<double>(value) * 100.0);
    return text;
}

} // namespace ovn::sonbrix::dsp
