#include "sound/db/Database.h"

#include "sound/db/AttributeDefinitions.h"
#include "sound/db/DatabaseFolder.h"
#include "sound/db/Storage.h"

#include "platform/DebugLog.h"
#include "platform/FileType.h"
#include "platform/FileTypeRegistry.h"
#include "platform/MessageCatalog.h"
#include "platform/TextConversion.h"

#include <boost/format.hpp>

#include <filesystem>
#include <system_error>

namespace OVN::DB {

namespace {

struct ConfigState {
    std::string productName;
    std::u16string databaseFile;
    std::u16string userAttributeFolder;
    // The database's file kinds, registered by setUp and removed again by close.
    OVN::GP::FileTypeRegistry::Scope fileKinds;
    bool open = false;
    std::string startupMessage;
};

ConfigState& state()
{
    static ConfigState config;
    return config;
}

std::string translated(const char* text)
{
    return OVN::GP::applicationCatalog().translate(text);
}

std::string formatted(const char* text, const std::string& productName)
{
    std::string result;
    try {
        boost::format format(OVN::GP::applicationCatalog().format(text));
        result = (format % productName).str();
    } catch (const std::exception& error) {
        OVN::GP::reportFormatError(result, error, text);
    }
    return result;
}

// The file kinds of the database's own files and of sound packs, for the file dialogs and the
// file-type checks.
void registerFileKinds(OVN::GP::FileTypeRegistry::Scope& scope)
{
    static constexpr int32_t kXmlTextCode = 0x584d4c20;
    static constexpr int32_t kSoundPackCode = 0x4f765350;
    // A repeated set-up replaces its earlier kinds instead of registering them twice.
    OVN::GP::FileTypeRegistry::revertScope(scope);
    scope = OVN::GP::FileTypeRegistry::beginScope();
    OVN::GP::FileType::registerType("OVN Attribute Definitions File", "OVN Attribute Definitions Files", "tlva",
                                    &kXmlTextCode);
    OVN::GP::FileType::registerType("OVN Database Dump File", "OVN Database Dump Files", "tlvb", &kXmlTextCode);
    OVN::GP::FileType::registerType("OVN Database Cache File", "OVN Database Cache Files", "cache", &kXmlTextCode);
    OVN::GP::FileType::registerType("TalvrinSound Pack", "TalvrinSound Packs", "tlvp", &kSoundPackCode);
    OVN::GP::FileTypeRegistry::keepScope(scope);
}

} // namespace

Database& Database::instance()
{
    static Database database;
    return database;
}

void Database::open(const std::string& productName, const std::u16string& databaseFile, bool checkName, bool readOnly)
{
    ConfigState& config = state();
    if (config.open)
        return;
    auto storage = std::make_unique<Storage>(productName, databaseFile, checkName, readOnly);
    const bool isReadOnly = storage->readOnly;
    const bool sameProduct = storage->sameProduct;
    const bool newer = storage->newerVersion;
    setOpenStorage(std::move(storage));
    if (isReadOnly) {
        if (!sameProduct)
            config.startupMessage = translated("Your database is corrupt!");
        else if (newer)
            config.startupMessage = formatted("Your database is modified with a newer Version of %s.\n"
                                              "Changes made to the database will not be saved.",
                                              productName);
        else if (readOnly)
            config.startupMessage = translated("Changes made to the database in this instance will not be saved.");
        else
            config.startupMessage = formatted("Another instance of %s appears to be running.\n"
                                              "Changes made to the database in this instance will not be saved.",
                                              productName);
    }
    config.open = true;
}

void Database::commit()
{
    std::lock_guard lock(databaseMutex);
    Storage* storage = openStorage();
    if (storage && !storage->readOnly && !storage->main.commit())
        OVN::GP::debugPrint("OVN::DB::Database::commit: the database could not be written\n");
}

void Database::close()
{
    ConfigState& config = state();
    if (config.open) {
        takeOpenStorage().reset();
        config.open = false;
    }
    // Removes the kinds unless a later scope was begun after them.
    OVN::GP::FileTypeRegistry::revertScope(config.fileKinds);
    config.productName.clear();
    config.databaseFile.clear();
    config.userAttributeFolder.clear();
}

bool Database::isOpen() const
{
    return state().open;
}

bool Database::isReadOnly() const
{
    std::lock_guard lock(databaseMutex);
    Storage* storage = openStorage();
    return !storage || storage->readOnly;
}

bool Config::init()
{
    const std::u16string folder = OVN::VLTR::APP::databaseFolder();
    // The application makes the folder before it calls init; made here too so that a first
    // start on a fresh account finds it.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(OVN::GP::wideToUtf8(folder)), error);
    if (setUp("Vellatone 7", OVN::VLTR::APP::databaseFilePath(), folder, false, false))
        OVN::GP::debugPrint("OVN::DB::Config::init() produced this startup message: %s\n", startupMessage().c_str());
    return loadUserAttributes();
}

bool Config::setUp(const std::string& productName, const std::u16string& databaseFile,
                   const std::u16string& userAttributeFolder, bool checkName, bool readOnly)
{
    ConfigState& config = state();
    config.productName = productName;
    config.databaseFile = databaseFile;
    config.userAttributeFolder = userAttributeFolder;
    registerFileKinds(config.fileKinds);
    initBuiltInProperties();
    Database::instance().open(productName, databaseFile, checkName, readOnly);
    return hasStartupMessage();
}

bool Config::hasStartupMessage()
{
    return !state().startupMessage.empty();
}

const std::string& Config::startupMessage()
{
    return state().startupMessage;
}

void Config::shutdown()
{
    writeUserFile();
    Database::instance().close();
}

void Config::resetStartupMessageForTesting()
{
    state().startupMessage.clear();
}

const std::string& Config::productName()
{
    return state().productName;
}

const std::u16string& Config::userAttributeFolder()
{
    return state().userAttributeFolder;
}

} // namespace OVN::DB
