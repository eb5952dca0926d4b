#pragma once
// The kernel's table of mounted file systems (/proc/self/mountinfo), read and parsed. Internal;
// any thread.

#include <string>
#include <string_view>
#include <vector>

namespace OVN::GP::detail {

struct MountEntry {
    std::string mountPoint; // octal escapes (\040 for a space) decoded
    std::string fileSystem; // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;     // "/dev/sda1", "server:/export", "tmpfs", ...
    unsigned major = 0;     // device number of the file system (st_dev)
    unsigned minor = 0;
};

// Parses a mountinfo text in its order. Lines that do not have the table's form are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The table of the calling process (under the system root); empty when it cannot be read.
std::vector<MountEntry> readMountTable();

} // namespace OVN::GP::detail
