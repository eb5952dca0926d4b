#include "sound/container/core/Init.h"

#include "sound/container/core/AuthoringApp.h"

#include "platform/FatalError.h"
#include "platform/Version.h"

#include <atomic>

namespace OVN::SOUND {

namespace {
std::atomic<bool> initialised{false};
std::atomic<ItemFactory*> factory{nullptr};
} // namespace

bool Init_SOUND(uint32_t applicationId, const GP::Version& version, ItemFactory* itemFactory)
{
    if (initialised.load())
        GP::fatalError("libs\\ovn-sound\\src/Init_SOUND", 48, "the sound library is already initialised");
    AuthoringApp::get().set(applicationId, version);
    if (itemFactory)
        factory.store(itemFactory);
    initialised.store(true);
    return true;
}

void Deinit_SOUND()
{
    initialised.store(false);
    AuthoringApp::get().set(0, GP::Version());
}

bool isSoundInitialised()
{
    return initialised.load();
}

ItemFactory* installedItemFactory()
{
    return factory.load();
}

} // namespace OVN::SOUND
