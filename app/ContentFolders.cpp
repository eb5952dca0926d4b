#include "app/ContentFolders.h"

#include "platform/KnownFolders.h"

namespace OVN::VLTR::APP {

namespace {
constexpr const char* kProductName = "Vellatone 7";

std::filesystem::path factoryBase() { return OVN::GP::commonFilesMakerFolder() / kProductName; }
// In the user's documents the product name comes after "User Content".
std::filesystem::path documentsBase() { return OVN::GP::documentsMakerFolder() / "User Content" / kProductName; }
std::filesystem::path applicationDataBase() { return OVN::GP::localAppDataMakerFolder() / kProductName; }
} // namespace

std::filesystem::path productDataFolder() { return factoryBase(); }
std::filesystem::path contentFolder() { return factoryBase() / "Content"; }
std::filesystem::path cabinetIRLoaderContentFolder() { return contentFolder() / "Cabinet IR Loader"; }
std::filesystem::path factoryComponentPresetsFolder() { return factoryBase() / "Component Presets"; }
std::filesystem::path factoryRackPresetsFolder() { return factoryBase() / "Rack Presets"; }
std::filesystem::path factoryControllerAssignmentsFilePath()
{
    return factoryBase() / "Controller Assignments" / "Controller Assignments.shm";
}
std::filesystem::path userContentFolder() { return documentsBase(); }
std::filesystem::path userComponentPresetsFolder() { return documentsBase() / "Component Presets"; }
std::filesystem::path userRackPresetsFolder() { return documentsBase() / "Rack Presets"; }
std::filesystem::path databaseFolder() { return applicationDataBase() / "Database"; }
std::filesystem::path databaseFilePath() { return databaseFolder() / "vt7db"; }
std::filesystem::path cabinetIRLoaderDataFilePath() { return applicationDataBase() / "CabinetIRLoaderData.json"; }
std::filesystem::path userControllerAssignmentsFilePath()
{
    return applicationDataBase() / "Controller Assignments.shm";
}

} // namespace OVN::VLTR::APP
