#pragma once
// The host's timeline as an element sees it: a state code, a sample position and a third value,
// each optional. Elements copy it and advance the sample position through a processing call.

#include <cstdint>
#include <optional>

namespace DSP {

struct HostTimelineInfo {
    std::optional<std::uint32_t> stateCode;
    std::optional<std::uint64_t> samplePosition;
    std::optional<std::uint32_t> value;

    bool operator==(const HostTimelineInfo&) const = default;
};

} // namespace DSP
