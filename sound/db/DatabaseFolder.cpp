#include "sound/db/DatabaseFolder.h"

#include "platform/KnownFolders.h"

namespace OVN::VLTR::APP {

std::u16string databaseFolder()
{
    return OVN::GP::fromUtf8(OVN::GP::toGenericUtf8(OVN::GP::localAppDataMakerFolder() / "Vellatone 7" / "Database"));
}

std::u16string databaseFilePath()
{
    return databaseFolder() + u"/vt7db";
}

} // namespace OVN::VLTR::APP
