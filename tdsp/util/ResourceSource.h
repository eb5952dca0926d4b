#pragma once
// A source of read-only resources: asked with a resource name it answers nothing (no such
// resource) or a view of the resource's bytes, which the source or its module keeps valid.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace HvxBase {

using ResourceSource = std::function<std::optional<std::span<const std::byte>>(std::string_view)>;

} // namespace HvxBase
