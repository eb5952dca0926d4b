#pragma once
// What the rack databases ask of the user-interface database: showing a message to the user.
// The editor's database implements it and connects its listeners. User-interface thread.

#include "engine/database/DatabaseOwner.h"

#include <string>

namespace OVN::VLTR::DB {

class UIDatabase : public DatabaseOwner {
public:
    ~UIDatabase() override = default;

    // Emits the message signal; the editor's listeners show the text under the title.
    virtual void emitMessage(const std::string& text, const std::string& title) = 0;
};

} // namespace OVN::VLTR::DB
