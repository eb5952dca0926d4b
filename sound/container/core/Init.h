#pragma once
// One-time set-up of the container library: the authoring application and the item factory
// that every reader and item constructor uses. Called on the main thread at module start-up
// and shut-down, before and after any tree exists.

#include <cstdint>

namespace OVN::GP {
class Version;
}

namespace OVN::SOUND {

class ItemFactory;

// Stores the authoring application, installs the factory when one is given and marks the
// library initialised; a second call without Deinit_SOUND is a programming error that ends
// the process. Returns true.
bool Init_SOUND(uint32_t applicationId, const GP::Version& version, ItemFactory* factory);
// Marks the library not initialised and resets the authoring application; the factory stays.
void Deinit_SOUND();
bool isSoundInitialised();
// The installed factory, or nothing before the first initialisation that gave one.
ItemFactory* installedItemFactory();

} // namespace OVN::SOUND
