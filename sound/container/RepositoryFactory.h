#pragma once
// The item factory of this system: every known kind by its id (with the children its class
// comes with), and generic items over the known class that a fixed order of tests finds among
// a stored item's frames. One process-wide instance; used on the thread that builds a tree.

#include "sound/container/core/ItemFactory.h"

namespace OVN::SOUND {

class RepositoryFactory : public ItemFactory {
public:
    static RepositoryFactory& instance();

    std::unique_ptr<Item> createItem(uint32_t kind, uint32_t domain) override;
    std::unique_ptr<Item> createGenericItem(const ItemFrameList& frames) override;

private:
    RepositoryFactory() = default;
};

} // namespace OVN::SOUND
