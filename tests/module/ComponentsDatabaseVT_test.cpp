#include "module/ComponentsDatabaseVT.h"

#include "engine/comp/Component.h"
#include "engine/registry/ExtraComponentsSwitch.h"

#include <gtest/gtest.h>

#include <memory>

using OVN::VLTR::DB::ComponentsDatabaseVT;

TEST(ComponentsDatabaseVT, StartRegistersEveryType)
{
    OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
    ComponentsDatabaseVT db;
    db.start();
    OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
    EXPECT_TRUE(db.isRegistered());
    EXPECT_EQ(db.allDescriptors().size(), 163u);
    EXPECT_EQ(db.visibleDescriptors().size(), 141u);
    std::unique_ptr<OVN::VLTR::COMP::Component> unit(db.createComponent(db.typeIdByName("Metronome")));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->typeId(), 12000);
}
