#include "platform/DeviceNotificationHelper.h"

#include "platform/VolumeInfo.h"

namespace OVN::GP {

DeviceNotificationHelper& DeviceNotificationHelper::instance()
{
    static DeviceNotificationHelper helper;
    return helper;
}

void DeviceNotificationHelper::deviceChanged(bool) {}

void DeviceNotificationHelper::deviceInterfaceChanged(bool, const DeviceInterfaceRecord&) {}

void DeviceNotificationHelper::volumeChanged(bool removed, const char* mountPoint)
{
    VolumeInfo::Volume volume;
    volume.name = mountPoint ? mountPoint : "";
    volume.kind = VolumeInfo::Unknown;
    VolumeInfo::update(removed, volume);
}

} // namespace OVN::GP
