#pragma once
// The plug-in module's application module: one object of static storage, made when the
// module is loaded. Its start brings the program's libraries up in order and creates the
// application object; its stop deletes the application and takes the libraries down in
// reverse order. User-interface thread (the host thread that starts the module).

#include "app/uia/AppModule.h"

namespace OVN::VLTR::APP {

class VellatoneAppModule : public OVN::UIA::AppModule {
public:
    // The creator code the platform library records for the product.
    static constexpr const char* kCreatorCode = "Ov$T";

    bool start() override;
    void stop(bool started) override;

    // Runs every step even after one failed; false when one failed or when the libraries are
    // initialised already (then nothing is done).
    virtual bool initLibraries(bool setLanguage);
    virtual void deinitLibraries();
    virtual bool initWindowing() { return true; }
    virtual void deinitWindowing() {}
    // The platform library, the settings registry and the file kinds and groups.
    virtual bool registerFileTypes();
    virtual void unregisterFileTypes();
    virtual bool initExtraLibraries() { return true; }
    virtual void deinitExtraLibraries() {}
    virtual bool initMedia() { return true; }
    virtual bool prepareTempFolder() { return true; }
    virtual void cleanTempFolder() {}

    static bool librariesInitialized();
};

} // namespace OVN::VLTR::APP
