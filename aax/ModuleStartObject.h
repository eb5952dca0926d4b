#pragma once
// The module's hold on Qt while a host has it started: it creates the Qt application when the
// process has none (and deletes it again), then runs the module's creator before its
// constructor returns. Host thread that loads the module, which becomes the Qt application's
// user-interface thread.

#include <functional>
#include <string>

class QCoreApplication;

namespace OVN::AB {

class ModuleStartObject {
public:
    ModuleStartObject(std::function<void()> creator, std::u16string productName);
    ~ModuleStartObject();
    ModuleStartObject(const ModuleStartObject&) = delete;
    ModuleStartObject& operator=(const ModuleStartObject&) = delete;

    // Whether this object created (and will delete) the Qt application.
    bool ownsApplication() const { return m_application != nullptr; }

private:
    QCoreApplication* m_application = nullptr;
    std::u16string m_productName;
};

} // namespace OVN::AB
