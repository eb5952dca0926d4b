#pragma once
// Where the application keeps the sound database: the user's local application-data folder
// ($XDG_DATA_HOME, else ~/.local/share), the maker's folder, the product's folder and its
// "Database" subfolder. Free functions; any thread. Nothing is created here.

#include <string>

namespace OVN::VLTR::APP {

std::u16string databaseFolder();
// The database folder joined with "vt7db".
std::u16string databaseFilePath();

} // namespace OVN::VLTR::APP
