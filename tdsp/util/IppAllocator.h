#pragma once
// Allocator of the library's vector-library buffers: every block is 64-byte aligned so that
// the vector primitives can use their widest loads. Usable on any thread; allocation happens
// only on the control side.

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>

namespace Util {

template <typename T>
class IppAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kAlignment = 64;

    IppAllocator() noexcept = default;
    template <typename U>
    IppAllocator(const IppAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        // Sizes reach the vector library as signed 32-bit counts.
        if (count > static_cast<std::size_t>(std::numeric_limits<int>::max()) / sizeof(T))
            throw std::length_error("vector too long");
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{kAlignment}));
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block, std::align_val_t{kAlignment}); }

    std::size_t max_size() const noexcept { return static_cast<std::size_t>(std::numeric_limits<int>::max()) / sizeof(T); }

    template <typename U>
    bool operator==(const IppAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace Util
