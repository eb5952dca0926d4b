#pragma once
// The side on which a parameter value or an element state is read or written.

#include <cstdint>

namespace DSP {

enum class ElementThreadID : std::uint32_t {
    Audio = 0,
    Controller = 1,
};

} // namespace DSP
