#pragma once
// A storage: a file of named views, each obtained by its description ("Items[Identifier:I,
// Properties[Index:I]]"), which creates the view when it is missing and adjusts its structure
// when it differs. Every row lives in memory once the storage is open; the file is an SQLite
// database with one table per view and one per subview (its rows keyed by their parent row).
// A commit writes, in one transaction, only the rows changed since the last commit. A storage
// opened read-only never writes its file. One thread at a time uses a storage and its views.

#include "sys/metakit/View.h"

#include <functional>
#include <memory>
#include <string>

namespace metakit {

class Storage {
public:
    // A storage in memory only; nothing is ever written.
    Storage();
    // Opens the file, creating it when writable and missing. A file that cannot be opened or
    // read as a storage leaves the storage empty, in memory and read-only (failed() true): the
    // file is never overwritten.
    Storage(const std::string& path, bool writable);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    bool failed() const;
    bool isWritable() const;
    const std::string& path() const;

    View getAs(const std::string& description);
    // An existing view by name, or an invalid view.
    View view(const std::string& name) const;
    // The descriptions of all views, comma-separated, in the order they were first declared.
    std::string description() const;
    // Restructures to the given views: views not named are dropped, the others adjusted.
    bool setStructure(const std::string& description);

    // Writes the rows changed since the last commit, in one transaction. False (nothing
    // written, changes kept for the next commit) on error, and always for a storage that is
    // not writable.
    bool commit();
    // Commits when the storage is destroyed.
    void setAutoCommit(bool on);

    // Test hook: called inside a commit's transaction after each row written, with the number
    // of rows written so far (lets a test stop a process at a fixed point of a commit).
    static void setCommitRowHook(std::function<void(int)> hook);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace metakit
