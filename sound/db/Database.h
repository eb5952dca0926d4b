#pragma once
// Start-up, commit and shut-down of the process-wide sound database, its configuration and the
// start-up message that explains a read-only database. init, setUp, open, shutdown and close
// run on the start-up/shut-down thread with no other database use in flight; commit and every
// other operation hold the recursive database mutex.

#include <mutex>
#include <string>

namespace OVN::DB {

inline std::recursive_mutex databaseMutex;

class Database {
public:
    static Database& instance();
    // Does nothing when the database is open.
    void open(const std::string& productName, const std::u16string& databaseFile, bool checkName, bool readOnly);
    // Commits the changed rows unless the database is read-only.
    void commit();
    void close();
    bool isOpen() const;
    bool isReadOnly() const;
};

class Config {
public:
    // Opens the database in the application's database folder and loads the user attribute
    // file; true when that file was read and accepted.
    static bool init();
    static bool setUp(const std::string& productName, const std::u16string& databaseFile,
                      const std::u16string& userAttributeFolder, bool checkName, bool readOnly);
    static bool hasStartupMessage();
    static const std::string& startupMessage();
    // Writes the user attribute file, then closes the database.
    static void shutdown();
    static bool loadUserAttributes();

    // Tests only: the start-up message otherwise stays until the process ends.
    static void resetStartupMessageForTesting();

    static const std::string& productName();
    static const std::u16string& userAttributeFolder();
};

} // namespace OVN::DB
