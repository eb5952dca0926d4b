#pragma once
// The volume list's device listener: passes volume changes on to VolumeInfo::update and ignores
// the rest. One static instance; called on the device-notification watcher's thread.

#include "platform/DeviceNotificationListener.h"

namespace OVN::GP {

class DeviceNotificationHelper : public DeviceNotificationListener {
public:
    static DeviceNotificationHelper& instance();

    void deviceChanged(bool removed) override;
    void deviceInterfaceChanged(bool removed, const DeviceInterfaceRecord& record) override;
    void volumeChanged(bool removed, const char* mountPoint) override;
};

} // namespace OVN::GP
