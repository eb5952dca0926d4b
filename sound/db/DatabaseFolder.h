#pragma once
// Where the application keeps the sound database: the user's local application-data folder
// ($XDG_DATA_HOME, else ~/.local/share), the maker's folder, the product's folder and its
// "Database" subfolder. Free functions; any thread. Nothing is created here.
// Both throw std::filesystem::filesystem_error when no home folder can be told, and
// std::system_error when the folder's path is not UTF-8.

#include <string>

namespace OVN::VLTR::APP {

std::u16string databaseFolder();
// The database folder joined with "vt7db".
std::u16string databaseFilePath();

} // namespace OVN::VLTR::APP
