#pragma once
// Answers the few hardware questions the system asks in the shape of a management-instrumentation
// query: connect to a namespace ("ROOT\CIMV2"), list the instances of a class, read named
// properties as UTF-8 texts. Here the classes are served by a table of providers that read the
// kernel's views of the machine (/sys/class/dmi/id, /sys/block, /dev/disk/by-id):
//   Win32_ComputerSystemProduct  Vendor, Name, Version, IdentifyingNumber, UUID (one instance
//                                when the firmware table is there; unreadable fields are "")
//   Win32_DiskDrive              Index, DeviceID, Model, SerialNumber (one instance per
//                                disk that is not a virtual device, indexed in name order)
// Tests point the environment variable VT_SYSTEM_ROOT at a folder that stands for "/".
// Class and property names compare without regard to letter case. A query belongs to the thread
// that created it; different threads use different queries.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace OVN::GP {

// A property value: null (unknown), a text or an integer.
using WmiValue = std::variant<std::monostate, std::string, int64_t>;

// One instance of a class: its properties in the order the provider set them.
class WmiObject {
public:
    explicit WmiObject(std::string className) : className_(std::move(className)) {}

    const std::string& className() const { return className_; }
    // Adds the property or replaces the one of the same name.
    void set(const std::string& name, WmiValue value);
    // Null when the class has no such property.
    const WmiValue* get(const std::string& name) const;
    const std::vector<std::pair<std::string, WmiValue>>& properties() const { return properties_; }

private:
    std::string className_;
    std::vector<std::pair<std::string, WmiValue>> properties_;
};

using WmiObjectPtr = std::shared_ptr<const WmiObject>;

// The instances of one class, handed out one at a time.
class WmiEnumerator {
public:
    explicit WmiEnumerator(std::vector<WmiObjectPtr> objects) : objects_(std::move(objects)) {}
    // The next instance, or null at the end.
    WmiObjectPtr take() { return position_ < objects_.size() ? objects_[position_++] : nullptr; }

private:
    std::vector<WmiObjectPtr> objects_;
    size_t position_ = 0;
};

class WmiQuery {
public:
    // Connects at once; a namespace that does not exist leaves the query unconnected.
    explicit WmiQuery(const std::string& namespacePath);
    WmiQuery(const WmiQuery&) = delete;
    WmiQuery& operator=(const WmiQuery&) = delete;

    // Does nothing when already connected. Only "ROOT\CIMV2" (any letter case) exists.
    void connect(const std::string& namespacePath);
    bool connected() const { return connected_; }
    // The namespace of the live connection; empty when unconnected.
    const std::string& namespacePath() const { return namespacePath_; }

    // All instances of the class; empty when unconnected or the class is unknown.
    std::vector<WmiObjectPtr> instances(const std::string& className) const;
    // The next object of an enumeration, or null at its end.
    static WmiObjectPtr next(WmiEnumerator& enumerator);
    // The property as text; empty for a null object, a missing property, a null or a number.
    static std::string propertyText(const WmiObjectPtr& object, const std::string& name);
    // One entry per requested name (its propertyText); a name asked twice keeps its first text.
    // Empty for a null object.
    static std::map<std::string, std::string> properties(const WmiObjectPtr& object,
                                                         const std::vector<std::string>& names);

    // The namespace every query of this system uses.
    static constexpr const char* kDefaultNamespace = "ROOT\\CIMV2";

private:
    bool connected_ = false;
    std::string namespacePath_;
};

} // namespace OVN::GP
