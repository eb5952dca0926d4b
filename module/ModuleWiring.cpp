#include "module/ModuleWiring.h"

#include "aax/ModuleStartup.h"
#include "app/VellatoneAppModule.h"
#include "app/uia/AppModule.h"
#include "engine/database/Database.h"
#include "module/DatabaseFactoryVT.h"

namespace OVN::VLTR::APP {

namespace {
// Static storage: made when the module is loaded, so it is the process's global application
// module; gone when the module is unloaded (an application still attached goes with it).
VellatoneAppModule g_applicationModule;
DB::DatabaseFactoryVT g_databaseFactory;
} // namespace

void installModuleServices()
{
    DB::Database::setFactory(&g_databaseFactory);
    OVN::AB::ModuleStartup::setApplicationModule([] { return OVN::UIA::startApplicationModule(); },
                                                 [](bool) { OVN::UIA::stopApplicationModule(); });
}

} // namespace OVN::VLTR::APP
