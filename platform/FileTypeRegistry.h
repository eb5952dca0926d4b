#pragma once
// Registration scopes of the process-wide file-type registry: each module opens a scope at
// start-up, registers its file types and filters in it and keeps it; at shut-down it reverts the
// scope, which removes what it registered. Scopes are undone last-in first-out. Module start-up
// and shut-down thread only.

#include <cstdint>

namespace OVN::GP {

class FileTypeRegistry {
public:
    // What a scope registered: the generation it opened and the numbers of types and filters
    // before it. A record whose three fields are -1 is inert.
    struct Scope {
        int32_t generation = -1;
        int32_t typeCount = -1;
        int32_t filterCount = -1;
    };

    // Opens a scope when none is open; otherwise changes nothing and returns an inert record
    // (registrations then go to the scope already open).
    static Scope beginScope();
    // Closes the open scope when the record is the one that opened it; keeps what it registered.
    static void keepScope(const Scope& scope);
    // Removes what the record's scope registered when it is the latest kept scope; the record
    // becomes inert. Any other record changes nothing.
    static void revertScope(Scope& scope);
};

} // namespace OVN::GP
