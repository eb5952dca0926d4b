#pragma once
// The process-wide watcher of device changes. A worker thread waits on the kernel's mount table
// (which signals every mount and unmount) and looks at the list of block devices every second;
// it hands each change to the registered listeners, on its own thread. Created and destroyed by
// the platform start and stop on the start thread; listeners are added and removed from any
// thread, also from inside a listener call.

#include <string>
#include <vector>

namespace OVN::GP {

class DeviceNotificationListener;
struct DeviceInterfaceRecord;

class DeviceNotificationWindow {
public:
    // Starts the watcher once; true when it runs afterwards. A failed step undoes the ones
    // before it.
    static bool create();
    // Stops the watcher promptly (it does not wait out its polling interval). Never call it from
    // a listener.
    static void destroy();
    static bool exists();

    // Append, and remove the first occurrence; both do nothing while the watcher does not run.
    static void addListener(DeviceNotificationListener* listener);
    static void removeListener(DeviceNotificationListener* listener);

    // "OVN-XXXX-DeviceNotificationWindow" with the application code's four bytes, most
    // significant first (a byte below 32 shows as "?"). The watcher thread carries this name.
    static std::string title();

    // What the watcher does on a change; tests call these to stand in for the kernel. Nothing
    // happens while the watcher does not run.
    // volumeChanged of every listener, in list order, for each mount point in turn.
    static void deliverVolumeChange(bool removed, const std::vector<std::string>& mountPoints);
    // deviceChanged, then deviceInterfaceChanged, listener by listener; a listener that removes
    // itself during its call does not make the walk skip its successor.
    static void deliverDeviceInterfaceChange(bool removed, const DeviceInterfaceRecord& record);
};

} // namespace OVN::GP
