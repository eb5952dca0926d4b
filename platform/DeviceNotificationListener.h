#pragma once
// Receiver of the device changes that the device-notification watcher reports: volumes mounted
// and unmounted, block devices coming and going. Called on the watcher's thread with the
// listener list locked; a listener may add or remove listeners from inside a call.

#include <string>

namespace OVN::GP {

// One block device that came or went.
struct DeviceInterfaceRecord {
    std::string name; // the kernel's name of the device: "sdb", "sdb1", "nvme0n1", ...
};

class DeviceNotificationListener {
public:
    virtual ~DeviceNotificationListener() = default;
    // A device came or went; for block devices this comes before deviceInterfaceChanged.
    virtual void deviceChanged(bool removed) = 0;
    virtual void deviceInterfaceChanged(bool removed, const DeviceInterfaceRecord& record) = 0;
    // A volume was mounted or unmounted; once per mount point (NUL-terminated UTF-8).
    virtual void volumeChanged(bool removed, const char* mountPoint) = 0;
};

} // namespace OVN::GP
