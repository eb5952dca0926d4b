#pragma once
// Base class that makes new and delete place an object on the alignment that the effects'
// vector code needs (32 bytes, one AVX register), whatever the object's own declared
// alignment. Any thread that allocates (never the audio thread).

#include <cstddef>
#include <new>

namespace ovn::memory {

class aligned_object {
public:
    static constexpr std::size_t kAlignment = 32;

    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t{kAlignment}); }
    static void* operator new[](std::size_t size) { return ::operator new[](size, std::align_val_t{kAlignment}); }
    static void operator delete(void* p) noexcept { ::operator delete(p, std::align_val_t{kAlignment}); }
    static void operator delete[](void* p) noexcept { ::operator delete[](p, std::align_val_t{kAlignment}); }
    // Placement forms stay available for objects built in prepared memory.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace ovn::memory
