#pragma once
// Where the product keeps its files: factory content below the common program files maker
// folder, the user's presets below the documents maker folder, per-user data below the local
// application-data maker folder. The functions only build paths (nothing is created or
// checked); they throw std::filesystem::filesystem_error when a base folder cannot be told.
// Any thread.

#include <filesystem>

namespace OVN::VLTR::APP {

std::filesystem::path productDataFolder();
std::filesystem::path contentFolder();
std::filesystem::path cabinetIRLoaderContentFolder();
std::filesystem::path factoryComponentPresetsFolder();
std::filesystem::path factoryRackPresetsFolder();
std::filesystem::path factoryControllerAssignmentsFilePath();
std::filesystem::path userContentFolder();
std::filesystem::path userComponentPresetsFolder();
std::filesystem::path userRackPresetsFolder();
std::filesystem::path databaseFolder();
std::filesystem::path databaseFilePath();
std::filesystem::path cabinetIRLoaderDataFilePath();
std::filesystem::path userControllerAssignmentsFilePath();

} // namespace OVN::VLTR::APP
