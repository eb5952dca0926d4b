#pragma once
// The open sound database: the two storage files (the database and its lock file), every view
// the database works through, the query caches and the flags the open decided. Created by the
// open and destroyed by the close on the start-up thread; in between used only under the
// database mutex.

#include "sound/db/ItemMask.h"
#include "sound/db/LruCache.h"
#include "sound/db/Ordering.h"

#include "sys/metakit/Storage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OVN::DB {

// Column numbers of the views, in the order of their descriptions.
namespace Col {
enum Items { ItemIdentifier = 0, ItemProperties = 1, ItemAttributes = 2 };
enum Texts { TextValue = 0, TextUpperCase = 1, TextDebug = 2, TextUsedBy = 3 }; // Attributes, PropertyStrings
enum Upper { UpperUpperCase = 0, UpperValue = 1, UpperDebug = 2, UpperUsedBy = 3 };
enum Entries { EntryKey = 0, EntryType = 1, EntryValue = 2, EntryUsedBy = 3 };
enum Keys { KeyKey = 0, KeyCategory = 1, KeyUsedBy = 2 };
enum Categories { CategoryParent = 0, CategoryName = 1 };
enum Values { ValueValue = 0, ValueUsedBy = 1 }; // PropertyIntegers, PropertyDateTimes
enum Lists { ListValues = 0, ListUsedBy = 1 };
enum ListValues { PairKey = 0, PairValue = 1, PairUsedBy = 2 };
enum Sets { SetTitle = 0, SetDebug = 1, SetMembers = 2 };
enum Index { IndexIndex = 0 }; // Properties, Attributes, Members, Values, DeadItems, DeadAttributes, UsedBy
} // namespace Col

// Entry types of property entries.
enum EntryType : int32_t { TypeInteger = 0, TypeText = 1, TypeDateTime = 2, TypeTextList = 3 };

inline constexpr int32_t kSchemaVersion = 13;

class Storage {
public:
    // Opens (creates) the database file and its lock file and settles the flags.
    Storage(const std::string& productName, const std::u16string& databasePath, bool checkName, bool readOnly);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

private:
    std::string m_lockPath;
    bool m_haveLock = false;
    int m_lockFd = -1; // the lock file, held with flock while the database is writable

public:
    metakit::Storage main;
    std::unique_ptr<metakit::Storage> lock;

    metakit::View deadItems;
    metakit::View deadAttributes;
    metakit::View items;
    metakit::View attributes;

    metakit::View propertiesMap;
    metakit::View propertyCategories;
    metakit::View propertyKeys;
    metakit::View propertyStrings;
    metakit::View propertyStringsUpper;
    metakit::View propertyIntegers;
    metakit::View propertyDateTimes;
    metakit::View propertyStringLists;

    metakit::View listValueMap;
    metakit::View sets;

    LruCache<int32_t, SortedItems> sortCache{10};
    LruCache<std::string, ItemMask> fullTextCache{30};
    LruCache<uint32_t, ItemMask> nodeCache{20};

    metakit::View lockView;
    metakit::View version;

    bool readOnly = false;
    bool sameProduct = true;
    bool newerVersion = false;

    // Adds or removes one occurrence of item in a row's sorted UsedBy list (column col).
    void updateUsedBy(metakit::View& view, int32_t row, int col, int32_t item, bool add);
    void updateListValue(int32_t key, int32_t textRow, int32_t item, bool add);
    void updateEntryUsage(int32_t entry, int32_t item, bool add);
    // Invalidates the query caches for an item about to change.
    void forgetItem(int32_t item);

    int32_t itemCount() const { return items.size(); }
    bool validItem(int32_t item) const { return item >= 0 && item < items.size(); }

private:
    void sortUsedBy(metakit::View& view, int col);
    void upgrade(int32_t storedVersion);
    void dropOutOfRangeRows();
    void makeInMemoryCopies();
    void releaseLock();
};

// The process-wide open storage, or null.
Storage* openStorage();
void setOpenStorage(std::unique_ptr<Storage> storage);
std::unique_ptr<Storage> takeOpenStorage();

// Logs a rejected argument of a database operation to the debug output.
void logBadIndex(const char* operation, const char* what, int64_t value);

} // namespace OVN::DB
