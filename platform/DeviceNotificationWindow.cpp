#include "platform/DeviceNotificationWindow.h"

#include "platform/DeviceNotificationListener.h"
#include "platform/ApplicationIdentity.h"
#include "platform/ThreadName.h"
#include "platform/detail/MountTable.h"
#include "platform/detail/SystemRoot.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace OVN::GP {

namespace {

// How often the watcher looks at the block devices (the mount table signals by itself).
constexpr int kPollIntervalMs = 1000;

struct Watcher {
    // Recursive: a listener may add or remove listeners from inside its call.
    std::recursive_mutex listenerMutex;
    std::vector<DeviceNotificationListener*> listeners;

    std::atomic<bool> created{false};
    std::thread worker;
    int stopFd = -1;
    int mountsFd = -1;
};

Watcher& watcher()
{
    static Watcher instance;
    return instance;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::set<std::string> blockDevices()
{
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(detail::systemPath("sys/class/block"), error), end;
         !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

// Mount points in table order, each once, with how often each is mounted (mounts can stack).
struct MountPoints {
    std::vector<std::string> order;
    std::map<std::string, int> counts;
};

MountPoints mountPoints()
{
    MountPoints points;
    for (const detail::MountEntry& entry : detail::readMountTable()) {
        if (points.counts[entry.mountPoint]++ == 0)
            points.order.push_back(entry.mountPoint);
    }
    return points;
}

int countOf(const MountPoints& points, const std::string& mountPoint)
{
    const auto it = points.counts.find(mountPoint);
    return it == points.counts.end() ? 0 : it->second;
}

// Tells the listeners what changed between two looks at the mount table: mount points that are
// gone as removals, new ones as arrivals. A stacked mount point that changed but is still
// mounted counts as an arrival, which makes the volume list look again rather than drop it.
void reportMountChanges(const MountPoints& before, const MountPoints& after)
{
    std::vector<std::string> removed;
    for (const std::string& point : before.order) {
        if (countOf(after, point) == 0)
            removed.push_back(point);
    }
    std::vector<std::string> arrived;
    for (const std::string& point : after.order) {
        if (countOf(after, point) != countOf(before, point))
            arrived.push_back(point);
    }
    if (!removed.empty())
        DeviceNotificationWindow::deliverVolumeChange(true, removed);
    if (!arrived.empty())
        DeviceNotificationWindow::deliverVolumeChange(false, arrived);
}

void reportDeviceChanges(const std::set<std::string>& before, const std::set<std::string>& after)
{
    for (const std::string& name : before) {
        if (!after.count(name))
            DeviceNotificationWindow::deliverDeviceInterfaceChange(true, DeviceInterfaceRecord{name});
    }
    for (const std::string& name : after) {
        if (!before.count(name))
            DeviceNotificationWindow::deliverDeviceInterfaceChange(false, DeviceInterfaceRecord{name});
    }
}

// mounts and devices: the first look, taken before the watcher starts, so that a change made
// after create returns is never part of it.
void watch(int stopFd, int mountsFd, std::string title, MountPoints mounts, std::set<std::string> devices)
{
    try {
        setCurrentThreadName(std::move(title));
    } catch (const std::exception&) {
        // An unnamed watcher still watches.
    }
    for (;;) {
        // The kernel marks the mount table's file with POLLPRI (and POLLERR) after every mount
        // and unmount; a time-out is the turn of the block-device list.
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {mountsFd, POLLPRI, 0}};
        const int ready = ::poll(fds, 2, kPollIntervalMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        MountPoints nowMounted = mountPoints();
        reportMountChanges(mounts, nowMounted);
        mounts = std::move(nowMounted);
        std::set<std::string> nowPresent = blockDevices();
        reportDeviceChanges(devices, nowPresent);
        devices = std::move(nowPresent);
    }
}

} // namespace

std::string DeviceNotificationWindow::title()
{
    const uint32_t code = applicationCode();
    std::string text = "OVN-";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned char byte = static_cast<unsigned char>(code >> shift);
        text += byte < 32 ? '?' : static_cast<char>(byte);
    }
    return text + "-DeviceNotificationWindow";
}

bool DeviceNotificationWindow::create()
{
    Watcher& w = watcher();
    if (w.created)
        return true;
    w.stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (w.stopFd < 0)
        return false;
    w.mountsFd = ::open(detail::systemPath("proc/self/mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
    if (w.mountsFd < 0) {
        closeFd(w.stopFd);
        return false;
    }
    // Set before the worker starts, so that it may deliver at once.
    w.created = true;
    try {
        w.worker = std::thread(watch, w.stopFd, w.mountsFd, title(), mountPoints(), blockDevices());
    } catch (const std::system_error&) {
        w.created = false;
        closeFd(w.mountsFd);
        closeFd(w.stopFd);
        return false;
    }
    return true;
}

void DeviceNotificationWindow::destroy()
{
    Watcher& w = watcher();
    if (!w.created)
        return;
    const uint64_t one = 1;
    while (::write(w.stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    if (w.worker.joinable())
        w.worker.join();
    closeFd(w.mountsFd);
    closeFd(w.stopFd);
    w.created = false;
}

bool DeviceNotificationWindow::exists() { return watcher().created; }

void DeviceNotificationWindow::addListener(DeviceNotificationListener* listener)
{
    Watcher& w = watcher();
    if (!w.created)
        return;
    std::lock_guard<std::recursive_mutex> guard(w.listenerMutex);
    w.listeners.push_back(listener);
}

void DeviceNotificationWindow::removeListener(DeviceNotificationListener* listener)
{
    Watcher& w = watcher();
    if (!w.created)
        return;
    std::lock_guard<std::recursive_mutex> guard(w.listenerMutex);
    for (auto it = w.listeners.begin(); it != w.listeners.end(); ++it) {
        if (*it == listener) {
            w.listeners.erase(it);
            return;
        }
    }
}

void DeviceNotificationWindow::deliverVolumeChange(bool removed, const std::vector<std::string>& mountPoints)
{
    Watcher& w = watcher();
    if (!w.created)
        return;
    for (const std::string& mountPoint : mountPoints) {
        std::lock_guard<std::recursive_mutex> guard(w.listenerMutex);
        // By index: the list may change during a call.
        for (size_t i = 0; i < w.listeners.size(); ++i)
            w.listeners[i]->volumeChanged(removed, mountPoint.c_str());
    }
}

void DeviceNotificationWindow::deliverDeviceInterfaceChange(bool removed, const DeviceInterfaceRecord& record)
{
    Watcher& w = watcher();
    if (!w.created)
        return;
    std::lock_guard<std::recursive_mutex> guard(w.listenerMutex);
    auto stillAt = [&](size_t i, DeviceNotificationListener* listener) {
        return i < w.listeners.size() && w.listeners[i] == listener;
    };
    for (size_t i = 0; i < w.listeners.size();) {
        DeviceNotificationListener* listener = w.listeners[i];
        listener->deviceChanged(removed);
        if (stillAt(i, listener))
            listener->deviceInterfaceChanged(removed, record);
        if (stillAt(i, listener))
            ++i;
    }
}

} // namespace OVN::GP
