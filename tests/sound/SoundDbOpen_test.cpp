// Opening the sound database: the version row, the lock file and its flock, the read-only
// cases with their start-up messages, the upgrade of older layouts and the checks of stored
// row numbers.
#include "support/SoundDbFixture.h"

#include "sound/db/Items.h"
#include "sound/db/Sets.h"

#include "sound/db/DatabaseFolder.h"

#include "platform/FileType.h"
#include "platform/FileTypeRegistry.h"
#include "platform/detail/FileTypeState.h"

#include "sys/metakit/Storage.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>

using vt_test::fileExists;
using vt_test::readFile;
using vt_test::SoundDbTest;

namespace {

std::string ownName()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(path.rfind('/') + 1);
}

// The rows of the lock file's Lock view: (PID, Name).
std::vector<std::pair<int, std::string>> lockRows(const std::string& lockPath)
{
    metakit::Storage lock(lockPath, false);
    metakit::View rows = lock.getAs("Lock[PID:I,Name:B,Debug:S]");
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < rows.size(); ++i)
        out.emplace_back(rows.getInt(i, 0), std::string(rows.getBytes(i, 1)));
    return out;
}

void writeVersion(const std::string& path, int version, const std::string& name)
{
    metakit::Storage storage(path, true);
    storage.getAs("Version[Value:I,Name:B,Debug:S]").add(
        metakit::Row().setInt("Value", version).setBytes("Name", name).setString("Debug", name));
    ASSERT_TRUE(storage.commit());
}

} // namespace

TEST_F(SoundDbTest, NewDatabaseHoldsVersionRowAndLockRowWhileOpen)
{
    EXPECT_FALSE(open());
    EXPECT_FALSE(OVN::DB::Config::hasStartupMessage());
    EXPECT_FALSE(storage().readOnly);
    EXPECT_EQ(storage().version.getInt(0, 0), 13);
    EXPECT_EQ(storage().version.getBytes(0, 1), "Vellatone 7");
    EXPECT_EQ(storage().version.getBytes(0, 2), "Vellatone 7");
    EXPECT_EQ(storage().items.size(), 0);
    const auto rows = lockRows(dbPath + "Lock");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, getpid());
    EXPECT_EQ(rows[0].second, ownName());

    // A second open changes nothing.
    OVN::DB::Storage* first = &storage();
    OVN::DB::Database::instance().open("Other", OVN::GP::utf8ToWide(dir + "/other"), true, true);
    EXPECT_EQ(&storage(), first);
    EXPECT_FALSE(OVN::DB::Config::hasStartupMessage());

    OVN::DB::findItemByValue(OVN::DB::findPropertyValue(OVN::DB::findPropertyKey("URL"), "a.vtqr", true));
    OVN::DB::Database::instance().close();
    EXPECT_TRUE(lockRows(dbPath + "Lock").empty());
    // Everything reached the file at close; the version row and the item are read back.
    ASSERT_FALSE(open());
    EXPECT_EQ(storage().items.size(), 1);
    EXPECT_EQ(storage().version.getInt(0, 0), 13);
    // The table names of the file, read by Python's own SQLite module.
    const std::string tables = vt_test::run(std::string(VT_PYTHON) + " -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]);"
                                            " print(sorted(r[0] for r in c.execute('select name from sqlite_master where type=\\'table\\'')))\" " + dbPath);
    EXPECT_NE(tables.find("'PropertiesMap_B/_B/UsedBy'"), std::string::npos) << tables;
    EXPECT_NE(tables.find("'Items/Properties'"), std::string::npos) << tables;
}

TEST_F(SoundDbTest, StaleLockRowIsReplacedWhenTheLockIsFree)
{
    // A row naming this very process (alive, same name) but no flock held: stale.
    {
        metakit::Storage lock(dbPath + "Lock", true);
        lock.getAs("Lock[PID:I,Name:B,Debug:S]").add(metakit::Row().setInt("PID", 1).setBytes("Name", ownName()));
        lock.getAs("Lock[PID:I,Name:B,Debug:S]").add(metakit::Row().setInt("PID", getpid()).setBytes("Name", ownName()));
        ASSERT_TRUE(lock.commit());
    }
    EXPECT_FALSE(open());
    EXPECT_FALSE(storage().readOnly);
    EXPECT_FALSE(OVN::DB::Config::hasStartupMessage());
    const auto rows = lockRows(dbPath + "Lock");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, getpid());
}

TEST_F(SoundDbTest, SecondProcessOpensReadOnlyAndNeverWritesTheLockFile)
{
    ASSERT_FALSE(open());
    OVN::DB::Database::instance().commit();
    const std::string lockBefore = readFile(dbPath + "Lock");
    const std::string dbBefore = readFile(dbPath);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The child inherits the parent's open storage object: forget it without closing.
        (void)OVN::DB::takeOpenStorage().release();
        OVN::DB::Database::instance().close();
        OVN::DB::Config::resetStartupMessageForTesting();
        const bool message = open();
        std::string report = std::string(message ? "1" : "0") + (storage().readOnly ? "1" : "0") + OVN::DB::Config::startupMessage();
        // Edits stay in memory.
        OVN::DB::findItemByValue(OVN::DB::findPropertyValue(OVN::DB::findPropertyKey("URL"), "b.vtqr", true));
        OVN::DB::addItemAttribute(0, "Tag");
        OVN::DB::Database::instance().commit();
        OVN::DB::Database::instance().close();
        (void)!write(pipeFds[1], report.data(), report.size());
        _exit(0);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(report, "11Another instance of Vellatone 7 appears to be running.\n"
                      "Changes made to the database in this instance will not be saved.");
    EXPECT_EQ(readFile(dbPath + "Lock"), lockBefore);
    EXPECT_EQ(readFile(dbPath), dbBefore);
}

TEST_F(SoundDbTest, ReadOnlyCasesAndTheirMessages)
{
    struct Case {
        const char* name;
        int version;
        const char* storedName;
        bool checkName;
        bool readOnly;
        const char* message;
    };
    const Case cases[] = {
        {"newer", 14, "Vellatone 7", false, false,
         "Your database is modified with a newer Version of Vellatone 7.\nChanges made to the database will not be saved."},
        {"asked", 13, "Vellatone 7", false, true, "Changes made to the database in this instance will not be saved."},
        {"other product", 13, "Something Else", true, false, "Your database is corrupt!"},
        {"other product unchecked", 13, "Something Else", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVN::DB::Config::resetStartupMessageForTesting();
        dbPath = vt_test::makeTempDir() + "/vt7db";
        writeVersion(dbPath, c.version, c.storedName);
        const std::string before = readFile(dbPath);
        EXPECT_EQ(open(c.checkName, c.readOnly), *c.message != '\0');
        EXPECT_EQ(OVN::DB::Config::startupMessage(), c.message);
        EXPECT_EQ(storage().readOnly, *c.message != '\0');
        EXPECT_EQ(storage().newerVersion, c.version == 14);
        const int32_t key = OVN::DB::findPropertyKey("URL");
        const int32_t item = OVN::DB::findItemByValue(OVN::DB::findPropertyValue(key, "x.vtqr", true));
        OVN::DB::addItemAttribute(item, "Tag");
        EXPECT_TRUE(OVN::DB::hasItemAttribute(item, "Tag"));
        OVN::DB::Database::instance().commit();
        OVN::DB::Database::instance().close();
        if (*c.message) {
            EXPECT_EQ(readFile(dbPath), before);
            EXPECT_FALSE(fileExists(dbPath + "Lock"));
        }
    }
}

TEST_F(SoundDbTest, DamagedFileOpensReadOnlyAsCorruptAndStaysUntouched)
{
    const std::string junk(3000, 'j');
    std::ofstream(dbPath, std::ios::binary) << junk;
    EXPECT_TRUE(open());
    EXPECT_EQ(OVN::DB::Config::startupMessage(), "Your database is corrupt!");
    OVN::DB::Database::instance().close();
    EXPECT_EQ(readFile(dbPath), junk);
}

TEST_F(SoundDbTest, UpgradesVersion11Layout)
{
    {
        metakit::Storage old(dbPath, true);
        old.getAs("Version[Value:I,Name:B,Debug:S]").add(metakit::Row().setInt("Value", 11).setBytes("Name", "Vellatone 7"));
        metakit::View items = old.getAs("Items[Identifier:I,Properties[Index:I],Attributes[Index:I]]");
        items.add(metakit::Row().setInt("Identifier", 0));
        items.add(metakit::Row().setInt("Identifier", -1));
        items.subview(0, 1).add(metakit::Row().setInt("Index", 0));
        old.getAs("Attributes_H[_H:I,_R:I]");
        metakit::View keys = old.getAs("PropertyKeys[Key:B,Category:I,UsedBy[Item:I]]");
        keys.add(metakit::Row().setBytes("Key", "URL"));
        keys.subview(0, 2).add(metakit::Row().setInt("Item", 0));
        metakit::View map = old.getAs("PropertyMap[Key:I,Type:I,Value:I,UsedBy[Item:I]]");
        map.add(metakit::Row().setInt("Key", 0).setInt("Type", 1).setInt("Value", 0));
        map.subview(0, 3).add(metakit::Row().setInt("Item", 1));
        map.subview(0, 3).add(metakit::Row().setInt("Item", 0));
        metakit::View strings = old.getAs("PropertyStrings[Value:B,UpperCase:B,Debug:S,UsedBy[Item:I]]");
        strings.add(metakit::Row().setBytes("Value", "a.vtqr").setBytes("UpperCase", "A.VTQR"));
        strings.subview(0, 3).add(metakit::Row().setInt("Item", 0));
        ASSERT_TRUE(old.commit());
    }
    ASSERT_FALSE(open());
    OVN::DB::Storage& s = storage();
    EXPECT_EQ(s.version.getInt(0, 0), 13);
    ASSERT_EQ(s.propertiesMap.size(), 1);
    EXPECT_EQ(s.propertiesMap.subview(0, OVN::DB::Col::EntryUsedBy).getInt(0, 0), 0); // sorted
    EXPECT_EQ(s.propertiesMap.subview(0, OVN::DB::Col::EntryUsedBy).getInt(1, 0), 1);
    ASSERT_EQ(s.propertyStrings.size(), 1);
    EXPECT_EQ(s.propertyStrings.getBytes(0, 0), "a.vtqr");
    // Version 7 and lower only: the text pair rows are not made for a version 11 file.
    EXPECT_EQ(s.listValueMap.size(), 0);
    const std::string description = s.main.description();
    EXPECT_EQ(description.find("PropertyMap["), std::string::npos);
    EXPECT_EQ(description.find("PropertyStrings["), std::string::npos);
    EXPECT_NE(description.find("Attributes_H"), std::string::npos); // dropped only up to version 9
    EXPECT_EQ(OVN::DB::getPropertyValue(0).text(), "a.vtqr");
    OVN::DB::Database::instance().close();
    // The upgrade was committed.
    metakit::Storage again(dbPath, false);
    EXPECT_EQ(again.view("Version").getInt(0, 0), 13);
    EXPECT_FALSE(again.view("PropertyMap").isValid());
}

TEST_F(SoundDbTest, UpgradeOfVersion8DropsInvalidFileAndNamesTheProduct)
{
    {
        metakit::Storage old(dbPath, true);
        old.getAs("Version[Value:I,Name:B,Debug:S]").add(metakit::Row().setInt("Value", 2).setBytes("Name", "Old"));
        old.getAs("Lock[PID:I,Name:B,Debug:S]");
        metakit::View items = old.getAs("Items[Identifier:I,Properties[Index:I],Attributes[Index:I]]");
        metakit::View attributes = old.getAs("Attributes[Value:B,UpperCase:B,Debug:S,UsedBy[Item:I]]");
        attributes.add(metakit::Row().setBytes("Value", "Keep").setBytes("UpperCase", "KEEP").setString("Debug", "Keep"));
        attributes.add(metakit::Row().setBytes("Value", "Invalid File").setBytes("UpperCase", "INVALID FILE").setString("Debug", "Invalid File"));
        for (int i = 0; i < 3; ++i) {
            items.add(metakit::Row().setInt("Identifier", -1));
            items.subview(i, 2).add(metakit::Row().setInt("Index", 1));
            items.subview(i, 2).add(metakit::Row().setInt("Index", 0));
            attributes.subview(1, 3).insertAt(0, metakit::Row().setInt("Item", i)); // stored unsorted
            attributes.subview(0, 3).add(metakit::Row().setInt("Item", i));
        }
        ASSERT_TRUE(old.commit());
    }
    ASSERT_FALSE(open());
    EXPECT_EQ(storage().version.getBytes(0, 1), "Vellatone 7");
    EXPECT_EQ(storage().version.getBytes(0, 2), "Vellatone 7");
    EXPECT_EQ(storage().main.description().find("Lock["), std::string::npos);
    for (int item = 0; item < 3; ++item) {
        EXPECT_FALSE(OVN::DB::hasItemAttribute(item, "Invalid File"));
        EXPECT_TRUE(OVN::DB::hasItemAttribute(item, "Keep"));
    }
    EXPECT_EQ(storage().attributes.size(), 2);
    EXPECT_EQ(storage().attributes.subview(1, 3).size(), 0);
}

TEST_F(SoundDbTest, StoredRowNumbersOutOfRangeAreSkipped)
{
    {
        metakit::Storage old(dbPath, true);
        old.getAs("Version[Value:I,Name:B,Debug:S]").add(metakit::Row().setInt("Value", 13).setBytes("Name", "Vellatone 7"));
        metakit::View items = old.getAs("Items[Identifier:I,Properties[Index:I],Attributes[Index:I]]");
        items.add(metakit::Row().setInt("Identifier", -1));
        items.add(metakit::Row().setInt("Identifier", -1));
        metakit::View dead = old.getAs("DeadItems[Index:I]");
        dead.add(metakit::Row().setInt("Index", 7));
        dead.add(metakit::Row().setInt("Index", 1));
        metakit::View attributes = old.getAs("Attributes[Value:B,UpperCase:B,Debug:S,UsedBy[Item:I]]");
        attributes.add(metakit::Row().setBytes("Value", "A"));
        attributes.subview(0, 3).add(metakit::Row().setInt("Item", -3));
        attributes.subview(0, 3).add(metakit::Row().setInt("Item", 0));
        attributes.subview(0, 3).add(metakit::Row().setInt("Item", 99));
        metakit::View sets = old.getAs("Sets[Title:B,Debug:S,Members[Index:I]]");
        sets.add(metakit::Row().setBytes("Title", "S"));
        sets.subview(0, 2).add(metakit::Row().setInt("Index", 5));
        sets.subview(0, 2).add(metakit::Row().setInt("Index", 0));
        ASSERT_TRUE(old.commit());
    }
    ASSERT_FALSE(open());
    OVN::DB::Storage& s = storage();
    ASSERT_EQ(s.deadItems.size(), 1);
    EXPECT_EQ(s.deadItems.getInt(0, 0), 1);
    ASSERT_EQ(s.attributes.subview(0, 3).size(), 1);
    EXPECT_EQ(s.attributes.subview(0, 3).getInt(0, 0), 0);
    EXPECT_EQ(OVN::DB::getSetMembers(0).items(), std::vector<std::string>{"A"});
    // The next new item takes the one valid dead row.
    const int32_t key = OVN::DB::findPropertyKey("URL");
    EXPECT_EQ(OVN::DB::findItemByValue(OVN::DB::findPropertyValue(key, "n.vtqr", true)), 1);
}

namespace {

// The registered kind of that singular name, or null.
const OVN::GP::FileType* registeredKind(const std::string& singularName)
{
    for (const auto& type : OVN::GP::detail::fileTypeState().types) {
        if (type->singularName() == singularName)
            return type.get();
    }
    return nullptr;
}

struct DatabaseKind {
    const char* singular;
    const char* plural;
    const char* extension;
    int32_t code;
    const char* upperCasePath;
};

const DatabaseKind kDatabaseKinds[] = {
    {"OVN Attribute Definitions File", "OVN Attribute Definitions Files", "tlva", 0x584d4c20, "/a/User.TLVA"},
    {"OVN Database Dump File", "OVN Database Dump Files", "tlvb", 0x584d4c20, "/a/dump.TlvB"},
    {"OVN Database Cache File", "OVN Database Cache Files", "cache", 0x584d4c20, "/a/x.CACHE"},
    {"TalvrinSound Pack", "TalvrinSound Packs", "tlvp", 0x4f765350, "/a/pack.TLVP"},
};

} // namespace

// Set-up registers the four kinds after the built-in ones; both close and shutdown remove them
// and leave the built-in kinds alone.
TEST_F(SoundDbTest, FileKindsAreRegisteredBySetUpAndGoneAfterClose)
{
    for (const bool viaShutdown : {false, true}) {
        SCOPED_TRACE(viaShutdown ? "shutdown" : "close");
        ASSERT_TRUE(OVN::GP::FileType::registerBuiltInTypes());
        const size_t builtInCount = OVN::GP::detail::fileTypeState().types.size();
        ASSERT_FALSE(open());
        const auto& types = OVN::GP::detail::fileTypeState().types;
        ASSERT_EQ(types.size(), builtInCount + 4);
        for (size_t i = 0; i < 4; ++i) {
            const DatabaseKind& kind = kDatabaseKinds[i];
            SCOPED_TRACE(kind.singular);
            const OVN::GP::FileType* type = registeredKind(kind.singular);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type, types[builtInCount + i].get()); // in this order
            EXPECT_EQ(type->pluralName(), kind.plural);
            EXPECT_EQ(type->extensions(), std::vector<std::string>{kind.extension});
            EXPECT_EQ(type->typeCodes(), std::vector<int32_t>{kind.code});
            EXPECT_TRUE(OVN::GP::FileType::accepts(kind.upperCasePath, type));
        }
        if (viaShutdown)
            OVN::DB::Config::shutdown();
        else
            OVN::DB::Database::instance().close();
        EXPECT_EQ(OVN::GP::detail::fileTypeState().types.size(), builtInCount);
        for (const DatabaseKind& kind : kDatabaseKinds)
            EXPECT_EQ(registeredKind(kind.singular), nullptr) << kind.singular;
        EXPECT_NE(OVN::GP::FileType::builtIn(OVN::GP::FileType::kWavSlot), nullptr);
        OVN::GP::FileType::unregisterAll();
    }
}

// A scope begun after set-up keeps the database's kinds through close (scopes undo last-in
// first-out); a repeated set-up does not register them twice.
TEST_F(SoundDbTest, FileKindsStayWhenALaterScopeWasBegunAndAreNotDoubled)
{
    ASSERT_TRUE(OVN::GP::FileType::registerBuiltInTypes());
    const size_t builtInCount = OVN::GP::detail::fileTypeState().types.size();
    ASSERT_FALSE(open());
    ASSERT_FALSE(open());
    EXPECT_EQ(OVN::GP::detail::fileTypeState().types.size(), builtInCount + 4);

    OVN::GP::FileTypeRegistry::Scope later = OVN::GP::FileTypeRegistry::beginScope();
    OVN::GP::FileTypeRegistry::keepScope(later);
    OVN::DB::Database::instance().close();
    EXPECT_NE(registeredKind("TalvrinSound Pack"), nullptr);
    OVN::GP::FileTypeRegistry::revertScope(later);
    OVN::GP::FileType::unregisterAll();
}

// The folder follows the local application-data folder: $XDG_DATA_HOME, else ~/.local/share.
TEST_F(SoundDbTest, DatabaseFolderLiesUnderTheLocalApplicationDataFolder)
{
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> home = saved("HOME");
    const std::optional<std::string> dataHome = saved("XDG_DATA_HOME");

    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    EXPECT_EQ(OVN::GP::wideToUtf8(OVN::VLTR::APP::databaseFolder()), dir + "/Orvanne/Vellatone 7/Database");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(OVN::GP::wideToUtf8(OVN::VLTR::APP::databaseFilePath()),
              dir + "/.local/share/Orvanne/Vellatone 7/Database/vt7db");

    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("HOME", home);
    restore("XDG_DATA_HOME", dataHome);
}
