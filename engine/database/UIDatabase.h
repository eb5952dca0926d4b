#pragma once
// What the rack databases ask of the user-interface database: showing a message to the user.
// The editor's database implements it and connects its listeners. User-interface thread.

#include "engine/database/DatabaseOwner.h"
#include "platform/xml/Node.h"

#include <string>

namespace OVN::VLTR::DB {

class UIDatabase : public DatabaseOwner {
public:
    ~UIDatabase() override = default;

    // Emits the message signal; the editor's listeners show the text under the title.
    virtual void emitMessage(const std::string& text, const std::string& title) = 0;
    // The editor settings of the rack below the instrument state's root element; nothing by
    // default.
    virtual void writeXml(OVN::XML::Node /*parent*/) {}
    virtual void readXml(OVN::XML::Node /*parent*/) {}
};

} // namespace OVN::VLTR::DB
