#include "sound/db/Storage.h"

#include "sound/db/Items.h"
#include "sound/db/Sets.h"

#include "platform/DebugLog.h"
#include "platform/TextConversion.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace OVN::DB {

namespace {

const char* const kVersionView = "Version[Value:I,Name:B,Debug:S]";
const char* const kItemsView = "Items[Identifier:I,Properties[Index:I],Attributes[Index:I]]";
const char* const kAttributesView = "Attributes[Value:B,UpperCase:B,Debug:S,UsedBy[Item:I]]";
const char* const kPropertiesMapView = "PropertiesMap_B[_B[Key:I,Type:I,Value:I,UsedBy[Item:I]]]";
const char* const kPropertiesMapHash = "PropertiesMap_H[_H:I,_R:I]";
const char* const kOldPropertyMapView = "PropertyMap[Key:I,Type:I,Value:I,UsedBy[Item:I]]";
const char* const kCategoriesView = "PropertyCategories[Parent:I,Name:B]";
const char* const kKeysView = "PropertyKeys[Key:B,Category:I,UsedBy[Item:I]]";
const char* const kStringsView = "PropertyStrings_B[_B[Value:B,UpperCase:B,Debug:S,UsedBy[Item:I]]]";
const char* const kStringsHash = "PropertyStrings_H[_H:I,_R:I]";
const char* const kStringsUpperHash = "PropertyStringsUpper_H[_H:I,_R:I]";
const char* const kOldStringsView = "PropertyStrings[Value:B,UpperCase:B,Debug:S,UsedBy[Item:I]]";
const char* const kIntegersView = "PropertyIntegers[Value:I,UsedBy[Item:I]]";
const char* const kIntegersHash = "PropertyIntegers_H[_H:I,_R:I]";
const char* const kDateTimesView = "PropertyDateTimes[Value:B,UsedBy[Item:I]]";
const char* const kDateTimesHash = "PropertyDateTimes_H[_H:I,_R:I]";
const char* const kStringListsView = "PropertyStringLists[Values[Value:I],UsedBy[Item:I]]";
const char* const kListValueMapView = "ListValueMap[Key:I,Value:I,UsedBy[Item:I]]";
const char* const kListValueMapHash = "ListValueMap_H[_H:I,_R:I]";
const char* const kSetsView = "Sets[Title:B,Debug:S,Members[Index:I]]";
const char* const kDeadItemsView = "DeadItems[Index:I]";
const char* const kDeadAttributesView = "DeadAttributes[Index:I]";
const char* const kLockView = "Lock[PID:I,Name:B,Debug:S]";

std::unique_ptr<Storage>& storageSlot()
{
    static std::unique_ptr<Storage> storage;
    return storage;
}

// The base name of this process's executable.
std::string ownProcessName()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the rows of a one-column index view (UsedBy, DeadItems, Members) that name no row of
// a view of limit rows; returns how many went.
int dropOutOfRange(metakit::View list, int32_t limit)
{
    int dropped = 0;
    for (int row = list.size() - 1; row >= 0; --row) {
        const int32_t value = list.getInt(row, 0);
        if (value < 0 || value >= limit) {
            list.removeAt(row);
            ++dropped;
        }
    }
    return dropped;
}

} // namespace

Storage* openStorage()
{
    return storageSlot().get();
}

void setOpenStorage(std::unique_ptr<Storage> storage)
{
    storageSlot() = std::move(storage);
}

std::unique_ptr<Storage> takeOpenStorage()
{
    return std::move(storageSlot());
}

void logBadIndex(const char* operation, const char* what, int64_t value)
{
    OVN::GP::debugPrint("OVN::DB::%s: %s %lld is out of range; nothing done\n", operation, what,
                        static_cast<long long>(value));
}

namespace {

// Opens (creates) the lock file and takes its flock without waiting; -1 when another process
// holds it or the file cannot be opened.
int takeLock(const std::string& lockPath, bool readOnly, bool& locked)
{
    locked = false;
    if (readOnly)
        return -1;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        OVN::GP::debugPrint("OVN::DB::Storage: cannot open the lock file %s: %s\n", lockPath.c_str(), std::strerror(errno));
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    locked = true;
    return fd;
}

} // namespace

Storage::Storage(const std::string& productName, const std::u16string& databasePath, bool checkName, bool readOnly_)
    : m_lockPath(OVN::GP::wideToUtf8(databasePath) + "Lock"),
      main(OVN::GP::wideToUtf8(databasePath), !readOnly_),
      lock(std::make_unique<metakit::Storage>())
{
    readOnly = readOnly_;
    sameProduct = true;
    newerVersion = false;

    version = main.getAs(kVersionView);
    if (version.size() == 0)
        version.add(metakit::Row().setInt("Value", kSchemaVersion).setBytes("Name", productName).setString("Debug", productName));
    const int32_t v = version.getInt(0, 0);

    items = main.getAs(kItemsView);
    attributes = main.getAs(kAttributesView);
    if (v <= 12)
        sortUsedBy(attributes, Col::TextUsedBy);

    metakit::View entriesBlocked = main.getAs(kPropertiesMapView).blocked();
    if (v <= 11) {
        metakit::View old = main.getAs(kOldPropertyMapView);
        main.getAs(kPropertiesMapHash).setSize(0);
        entriesBlocked.insertViewAt(0, old);
        old.setSize(0);
    }
    if (v <= 12)
        sortUsedBy(entriesBlocked, Col::EntryUsedBy);
    propertiesMap = entriesBlocked.hash(main.getAs(kPropertiesMapHash), 3);

    propertyCategories = main.getAs(kCategoriesView);
    propertyKeys = main.getAs(kKeysView);
    if (v <= 12)
        sortUsedBy(propertyKeys, Col::KeyUsedBy);

    metakit::View stringsBlocked = main.getAs(kStringsView).blocked();
    if (v <= 11) {
        main.getAs(kStringsUpperHash).setSize(0);
        main.getAs(kStringsHash).setSize(0);
        metakit::View old = main.getAs(kOldStringsView);
        stringsBlocked.insertViewAt(0, old);
        old.setSize(0);
    }
    if (v <= 12)
        sortUsedBy(stringsBlocked, Col::TextUsedBy);
    propertyStrings = stringsBlocked.hash(main.getAs(kStringsHash), 1);
    propertyStringsUpper = propertyStrings.project({"UpperCase", "Value", "Debug", "UsedBy"});
    // Declares the upper-case map in the file's structure; lookups scan the projection.
    (void)propertyStringsUpper.hash(main.getAs(kStringsUpperHash), 2);

    propertyIntegers = main.getAs(kIntegersView);
    if (v <= 12)
        sortUsedBy(propertyIntegers, Col::ValueUsedBy);
    propertyIntegers = propertyIntegers.hash(main.getAs(kIntegersHash), 1);
    propertyDateTimes = main.getAs(kDateTimesView);
    if (v <= 12)
        sortUsedBy(propertyDateTimes, Col::ValueUsedBy);
    propertyDateTimes = propertyDateTimes.hash(main.getAs(kDateTimesHash), 1);

    propertyStringLists = main.getAs(kStringListsView);
    if (v <= 12)
        sortUsedBy(propertyStringLists, Col::ListUsedBy);
    listValueMap = main.getAs(kListValueMapView);
    if (v <= 12)
        sortUsedBy(listValueMap, Col::PairUsedBy);
    listValueMap = listValueMap.hash(main.getAs(kListValueMapHash), 2);
    sets = main.getAs(kSetsView);
    deadItems = main.getAs(kDeadItemsView);
    deadAttributes = main.getAs(kDeadAttributesView);

    // Product name.
    if (v <= 2 || version.getBytes(0, 1).empty())
        version.setBytes(0, 1, productName);
    if (v <= 5)
        version.setBytes(0, 2, productName);

    if (main.failed()) {
        // A file that is no readable database is never written over: it is used read-only
        // (and empty) and reported as corrupt.
        readOnly = true;
        sameProduct = false;
    }
    if (checkName && version.getBytes(0, 1) != productName) {
        sameProduct = false;
        readOnly = true;
    }
    if (v >= 14) {
        newerVersion = true;
        readOnly = true;
    }

    // The lock file is only opened (created when missing) and locked by a process that may
    // write; one that does not get the lock never writes it.
    if (!readOnly) {
        m_lockFd = takeLock(m_lockPath, false, m_haveLock);
        if (m_haveLock)
            lock = std::make_unique<metakit::Storage>(m_lockPath, true);
    }
    lockView = lock->getAs(kLockView);
    if (!readOnly) {
        if (!m_haveLock) {
            // Another process holds the lock file.
            readOnly = true;
        } else {
            // Holding the lock makes any row left in the lock file stale, whatever process it
            // names.
            lockView.setSize(0);
            const std::string name = ownProcessName();
            lockView.add(metakit::Row().setInt("PID", static_cast<int32_t>(::getpid())).setBytes("Name", name).setString("Debug", name));
            lock->commit();
            lock->setAutoCommit(true);
            main.setAutoCommit(true);
        }
    }
    if (readOnly) {
        releaseLock();
        makeInMemoryCopies();
    }

    dropOutOfRangeRows();
    if (v <= 12)
        upgrade(v);
}

Storage::~Storage()
{
    if (!readOnly) {
        lockView.setSize(0);
        // Written before the lock is released, so that the next holder reads all of it.
        lock->commit();
        main.commit();
        lock->setAutoCommit(false);
        main.setAutoCommit(false);
    }
    lock.reset();
    releaseLock();
    resetOrderingState();
}

void Storage::releaseLock()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_haveLock = false;
}

void Storage::makeInMemoryCopies()
{
    items = items.duplicate();
    attributes = attributes.duplicate();
    sets = sets.duplicate();
    deadItems = deadItems.duplicate();
    deadAttributes = deadAttributes.duplicate();
}

void Storage::sortUsedBy(metakit::View& view, int col)
{
    for (int row = 0; row < view.size(); ++row) {
        metakit::View used = view.subview(row, col);
        std::vector<int32_t> values(static_cast<size_t>(used.size()));
        for (int i = 0; i < used.size(); ++i)
            values[static_cast<size_t>(i)] = used.getInt(i, 0);
        if (std::is_sorted(values.begin(), values.end()))
            continue;
        std::stable_sort(values.begin(), values.end());
        for (int i = 0; i < used.size(); ++i)
            used.setInt(i, 0, values[static_cast<size_t>(i)]);
    }
}

void Storage::dropOutOfRangeRows()
{
    const int32_t itemRows = items.size();
    int dropped = 0;
    const std::pair<metakit::View*, int> lists[] = {
        {&attributes, Col::TextUsedBy},      {&propertiesMap, Col::EntryUsedBy},  {&propertyKeys, Col::KeyUsedBy},
        {&propertyStrings, Col::TextUsedBy}, {&propertyIntegers, Col::ValueUsedBy}, {&propertyDateTimes, Col::ValueUsedBy},
        {&propertyStringLists, Col::ListUsedBy}, {&listValueMap, Col::PairUsedBy},
    };
    for (const auto& [view, col] : lists) {
        for (int row = 0; row < view->size(); ++row)
            dropped += dropOutOfRange(view->subview(row, col), itemRows);
    }
    dropped += dropOutOfRange(deadItems, itemRows);
    const int32_t attributeRows = attributes.size();
    for (int row = 0; row < sets.size(); ++row)
        dropped += dropOutOfRange(sets.subview(row, Col::SetMembers), attributeRows);
    if (dropped > 0)
        OVN::GP::debugPrint("OVN::DB::Storage: %d stored row numbers out of range skipped\n", dropped);
}

void Storage::upgrade(int32_t v)
{
    if (v <= 1) {
        for (int row = 0; row < propertyKeys.size(); ++row)
            propertyKeys.setInt(row, Col::KeyCategory, -1);
    }
    auto removeFromStructure = [&](std::string& description, const std::string& part) {
        const size_t at = description.find("," + part);
        if (at == std::string::npos)
            return false;
        description.erase(at, part.size() + 1);
        return true;
    };
    if (v <= 6) {
        std::string description = main.description();
        if (removeFromStructure(description, kLockView))
            main.setStructure(description);
    }
    if (v <= 7) {
        for (int32_t item = 0; item < items.size(); ++item) {
            metakit::View properties = items.subview(item, Col::ItemProperties);
            for (int i = 0; i < properties.size(); ++i) {
                const int32_t entry = properties.getInt(i, 0);
                if (propertiesMap.getInt(entry, Col::EntryType) == TypeText)
                    updateListValue(propertiesMap.getInt(entry, Col::EntryKey), propertiesMap.getInt(entry, Col::EntryValue), item, true);
            }
        }
    }
    if (v <= 8) {
        const int attribute = attributes.find(metakit::Row().setBytes("Value", "Invalid File"));
        if (attribute >= 0) {
            metakit::View used = attributes.subview(attribute, Col::TextUsedBy);
            for (int i = used.size() - 1; i >= 0; --i) {
                const int32_t item = used.getInt(i, 0);
                updateUsedBy(attributes, attribute, Col::TextUsedBy, item, false);
                metakit::View own = items.subview(item, Col::ItemAttributes);
                const int at = own.findInt(0, attribute);
                if (at >= 0)
                    own.removeAt(at);
            }
        }
    }
    if (v <= 11) {
        std::string description = main.description();
        bool changed = false;
        if (v <= 9) {
            changed |= removeFromStructure(description, "Attributes_H[_H:I,_R:I]");
            changed |= removeFromStructure(description, "PropertyKeys_H[_H:I,_R:I]");
        }
        changed |= removeFromStructure(description, kOldPropertyMapView);
        changed |= removeFromStructure(description, kOldStringsView);
        if (changed)
            main.setStructure(description);
    }
    version.setInt(0, 0, kSchemaVersion);
    if (!readOnly)
        main.commit();
}

void Storage::forgetItem(int32_t item)
{
    if (item < 0)
        return;
    const auto bits = static_cast<uint64_t>(items.size());
    sortCache.forEach([&](int32_t, SortedItems& sorted) {
        sorted.covered.grow(bits);
        sorted.removeItem(static_cast<uint32_t>(item));
    });
    fullTextCache.clear();
    nodeCache.clear();
    forgetItemEntries(static_cast<uint32_t>(item));
}

void Storage::updateUsedBy(metakit::View& view, int32_t row, int col, int32_t item, bool add)
{
    forgetItem(item);
    metakit::View used = view.subview(row, col);
    int low = 0;
    int high = used.size();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (used.getInt(mid, 0) < item)
            low = mid + 1;
        else
            high = mid;
    }
    if (add)
        used.insertAt(low, metakit::Row().setInt("Item", item));
    else if (low < used.size() && used.getInt(low, 0) == item)
        used.removeAt(low);
}

void Storage::updateListValue(int32_t key, int32_t textRow, int32_t item, bool add)
{
    const metakit::Row pair = metakit::Row().setInt("Key", key).setInt("Value", textRow);
    int row = listValueMap.find(pair);
    if (row < 0)
        row = listValueMap.add(pair);
    updateUsedBy(listValueMap, row, Col::PairUsedBy, item, add);
}

void Storage::updateEntryUsage(int32_t entry, int32_t item, bool add)
{
    updateUsedBy(propertiesMap, entry, Col::EntryUsedBy, item, add);
    const int32_t key = propertiesMap.getInt(entry, Col::EntryKey);
    const int32_t value = propertiesMap.getInt(entry, Col::EntryValue);
    updateUsedBy(propertyKeys, key, Col::KeyUsedBy, item, add);
    switch (propertiesMap.getInt(entry, Col::EntryType)) {
    case TypeInteger: updateUsedBy(propertyIntegers, value, Col::ValueUsedBy, item, add); break;
    case TypeText:
        updateListValue(key, value, item, add);
        updateUsedBy(propertyStrings, value, Col::TextUsedBy, item, add);
        break;
    case TypeDateTime: updateUsedBy(propertyDateTimes, value, Col::ValueUsedBy, item, add); break;
    case TypeTextList: {
        updateUsedBy(propertyStringLists, value, Col::ListUsedBy, item, add);
        metakit::View elements = propertyStringLists.subview(value, Col::ListValues);
        for (int i = 0; i < elements.size(); ++i) {
            const int32_t text = elements.getInt(i, 0);
            updateListValue(key, text, item, add);
            updateUsedBy(propertyStrings, text, Col::TextUsedBy, item, add);
        }
        break;
    }
    default: break;
    }
}

} // namespace OVN::DB
