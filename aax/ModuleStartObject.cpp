#include "aax/ModuleStartObject.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <clocale>
#include <cstdlib>
#include <string>

namespace OVN::AB {

namespace {

// Qt keeps references to these for the application's whole life.
int g_argc = 1;
char g_programName[] = "Vellatone 7";
char* g_argv[] = {g_programName, nullptr};

// A graphical application needs a platform; a host without one still gets the event loop.
bool canShowWindows() {
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
}

} // namespace

ModuleStartObject::ModuleStartObject(std::function<void()> creator, std::u16string productName)
    : m_productName(std::move(productName)) {
    if (QCoreApplication::instance() == nullptr) {
        // Creating the Qt application sets the process's locale from the environment; the
        // host's numbers must keep reading and printing as they did.
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        const std::string hostNumeric = numeric != nullptr ? numeric : "C";
        QCoreApplication::setAttribute(Qt::AA_PluginApplication);
        g_argc = 1;
        m_application = canShowWindows() ? new QGuiApplication(g_argc, g_argv) : new QCoreApplication(g_argc, g_argv);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
        m_application->setApplicationName(QString::fromUtf16(m_productName.data(), qsizetype(m_productName.size())));
        std::setlocale(LC_NUMERIC, hostNumeric.c_str());
    }
    if (creator)
        creator();
}

ModuleStartObject::~ModuleStartObject() { delete m_application; }

} // namespace OVN::AB
