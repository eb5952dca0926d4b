#pragma once
// Base of every object linked to a plug-in instance's root database: it holds the root link
// (not owned) and a hook that runs right after the link is set, where objects that own
// children link them in turn. Linking happens on the user-interface thread.

namespace OVN::VLTR::DB {

class Database;

class DatabaseOwner {
public:
    DatabaseOwner() = default;
    DatabaseOwner(const DatabaseOwner&) = delete;
    DatabaseOwner& operator=(const DatabaseOwner&) = delete;
    virtual ~DatabaseOwner() = default;

    // Runs right after the root link has been set; nothing in the base.
    virtual void attach() {}

    Database* database() const { return m_database; }

    // Gives the child this object's root link and runs the child's attach.
    void adopt(DatabaseOwner* child) const { attachRoot(child, m_database); }
    // Sets the owner's root link and runs its attach.
    static void attachRoot(DatabaseOwner* owner, Database* root)
    {
        owner->m_database = root;
        owner->attach();
    }

protected:
    Database* m_database = nullptr;
};

} // namespace OVN::VLTR::DB
