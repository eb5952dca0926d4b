#pragma once
// The base of the process-wide application module: the derived module brings the program's
// libraries up and creates the application object in `start`, and takes them down in `stop`.
// The first module constructed is the global one, which the module's start-up launches and
// its last shut-down stops. User-interface thread (the host thread that starts the module).

#include <string>

namespace OVN::UIA {

class IApplication;

class AppModule {
public:
    AppModule();
    // Releases an application that is still attached.
    virtual ~AppModule();
    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    virtual bool start() = 0;
    virtual void stop(bool started) = 0;
    virtual bool useStoredLocale() { return false; }
    // With true the stored "Locale" setting (empty by default); with false empty text.
    virtual std::string localeName(bool stored);

    // Sets the language from localeName(useStoredLocale()), then starts; the result is kept
    // as the started flag.
    bool launch();
    // Takes the application (owned from now on) and initialises it; false when one is attached
    // already (the new one is not taken) or when init fails (then it is de-initialised with
    // false and stays attached until released).
    bool setApplication(IApplication* application);
    // De-initialises the attached application with the started flag, detaches and deletes it.
    void releaseApplication();

    bool started() const { return m_started; }
    IApplication* application() const { return m_application; }

    // The first module constructed in the process, or null.
    static AppModule* instance();

private:
    bool m_started = false;
    IApplication* m_application = nullptr;
};

// False without a global module; otherwise its launch.
bool startApplicationModule();
// The global module's stop with its started flag; nothing without one.
void stopApplicationModule();

} // namespace OVN::UIA
