#pragma once
// The process-wide list of the machine's volumes (mounted file systems), one entry per mount in
// the kernel's mount-table order with the kind of drive behind it, kept current through the
// device-notification watcher. init and exit run on the platform start thread; update runs on
// the watcher's thread; count and volume on any thread (each takes the list mutex for one call,
// so the list may change between two calls).

#include <cstdint>
#include <string>

namespace OVN::GP {

class VolumeInfo {
public:
    enum Kind : int32_t {
        Unknown = 0,   // no block device behind it (memory and kernel file systems) or not known
        Fixed = 1,     // a disk that stays
        CdRom = 2,     // optical drive
        Floppy = 4,    // floppy drive (never probed)
        Removable = 8, // a disk the kernel marks removable (card readers, most USB sticks)
        Network = 16,  // network and host file shares
    };

    struct Volume {
        std::string name; // the mount point (UTF-8); empty stands for "/"
        int32_t kind = Unknown;
        std::string fileSystem; // "ext4", "nfs4", ...
        std::string device;     // the kernel's folder of the block device (under /sys); "" when none

        // Size and free space from the file system; 0 when it cannot tell. Free space is all of
        // it, not the caller's share, and 0 without asking for kinds CdRom and Network.
        uint64_t totalBytes() const;
        uint64_t totalKiB() const { return totalBytes() >> 10; }
        uint64_t freeBytes() const;
        uint64_t freeKiB() const { return freeBytes() >> 10; }
        // True at once for Fixed and Network; otherwise false only when the device reports that
        // it holds no medium (a size of 0); true when it cannot be asked.
        bool isMediaPresent() const;
    };

    // Builds the list and adds the volume list's listener to the watcher when it runs; true.
    static bool init();
    // Removes the listener, empties the list.
    static void exit();
    // Rebuilds the list; true when it holds a volume. The caller holds the list mutex.
    static bool rescanInternal();
    static int32_t count();
    // Copies entry index into volume; false (volume untouched) when index is not below count.
    static bool volume(int32_t index, Volume& volume);
    // An arrival rebuilds the whole list; a removal erases the first entry of that mount point
    // without asking the system. Nothing before init.
    static void update(bool removed, const Volume& volume);
};

} // namespace OVN::GP
