#pragma once
// Replaces a file's content as a whole: the bytes go to a new file in the same folder, which
// is synced and renamed over the target only when complete, so a failed write leaves the old
// file as it was. Free function; any thread (one writer per target).

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace OVN::SOUND {

enum class AtomicWriteResult {
    Written,
    CannotCreate, // the temporary file could not be made (no folder, no permission)
    Failed,       // writing, syncing or renaming failed; the target is untouched
};

AtomicWriteResult writeFileAtomically(const std::filesystem::path& target, const uint8_t* data, size_t size);

} // namespace OVN::SOUND
