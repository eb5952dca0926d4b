#include "engine/comp/Component.h"
#include "engine/comp/ComponentDescriptor.h"
#include "engine/comp/PlaceholderComponent.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using OVN::VLTR::APP::setExtraComponentsSwitchOverride;
using OVN::VLTR::COMP::Component;
using OVN::VLTR::COMP::ComponentDescriptor;
using OVN::VLTR::COMP::PlaceholderComponent;
using OVN::VLTR::COMP::PlaceholderDescriptor;
using OVN::VLTR::DB::ComponentsDatabase;

namespace {

class TableDatabase : public ComponentsDatabase {
public:
    void registerComponentTypes() override { OVN::VLTR::DB::registerComponentTypeTable(*this); }
};

std::unique_ptr<TableDatabase> makeRegistry(bool extra)
{
    setExtraComponentsSwitchOverride(extra);
    auto database = std::make_unique<TableDatabase>();
    database->start();
    setExtraComponentsSwitchOverride(std::nullopt);
    return database;
}

std::vector<std::string> names(const std::vector<ComponentDescriptor*>& list)
{
    std::vector<std::string> result;
    for (const ComponentDescriptor* descriptor : list)
        result.push_back(descriptor->typeName());
    return result;
}

const std::vector<std::string> kCategoryKeys = {
    "Amplifiers", "Cabinets", "Delay & Echo", "Distortion", "Dynamics", "EQ", "Filters", "Modifier",
    "Modulation", "Pitch", "Reverb", "Special FX", "Tools", "Legacy", "Hidden"};

} // namespace

TEST(ComponentRegistry, CountsAndCategoriesInBothSwitchStates)
{
    struct Case {
        bool extra;
        size_t all, browsable, amplifiers, distortion, special;
    };
    for (const Case& c : {Case{true, 166, 144, 27, 22, 9}, Case{false, 163, 141, 26, 21, 8}}) {
        SCOPED_TRACE(c.extra);
        auto db = makeRegistry(c.extra);
        EXPECT_EQ(db->allDescriptors().size(), c.all);
        EXPECT_EQ(db->visibleDescriptors().size(), c.browsable);
        ASSERT_EQ(db->categories().size(), 15u);
        for (size_t i = 0; i < kCategoryKeys.size(); ++i)
            EXPECT_EQ(db->categories().at(static_cast<int32_t>(i)), kCategoryKeys[i]);
        ASSERT_EQ(db->visibleCategories().size(), 14u);
        for (size_t i = 0; i < 14; ++i)
            EXPECT_EQ(db->visibleCategories().at(static_cast<int32_t>(i)), kCategoryKeys[i]);
        EXPECT_EQ(db->descriptorsOfCategory("Amplifiers").size(), c.amplifiers);
        EXPECT_EQ(db->descriptorsOfCategory("Distortion").size(), c.distortion);
        EXPECT_EQ(db->descriptorsOfCategory("Special FX").size(), c.special);
        EXPECT_EQ(db->descriptorsOfCategory("Hidden").size(), 22u);
        EXPECT_EQ(db->descriptorsOfCategory("Filters").size(), 11u);
        for (int32_t unreleased : {300000, 169000, 301000})
            EXPECT_EQ(db->findDescriptor(unreleased) != nullptr, c.extra) << unreleased;
        EXPECT_EQ(db->componentName(301000) != nullptr, c.extra);
        EXPECT_EQ(db->createComponent(169000) != nullptr, c.extra);
    }
}

TEST(ComponentRegistry, EveryTypeIsCreatedFoundAndNamedUniquely)
{
    auto db = makeRegistry(true);
    std::set<int32_t> ids;
    std::set<std::string> displayNames;
    for (const ComponentDescriptor* descriptor : db->allDescriptors()) {
        const int32_t id = descriptor->typeId();
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_TRUE(displayNames.insert(descriptor->typeName()).second) << descriptor->typeName();
        EXPECT_TRUE(id == 100 || id % 1000 == 0) << id;
        EXPECT_EQ(db->typeIdByName(descriptor->typeName()), id);
        EXPECT_EQ(ComponentsDatabase::typeIdOfName(descriptor->typeName()), id);
        EXPECT_EQ(db->findDescriptor(id), descriptor);

        std::unique_ptr<Component> first(db->createComponent(id));
        std::unique_ptr<Component> second(db->createComponent(id));
        ASSERT_TRUE(first && second) << id;
        EXPECT_EQ(first->typeId(), id);
        EXPECT_NE(first.get(), second.get());
        EXPECT_NE(first->uuid(), second->uuid());
        EXPECT_EQ(first->database(), db->database());
    }
    EXPECT_EQ(ids.size(), 166u);
}

TEST(ComponentRegistry, LookupsByNameAndId)
{
    auto db = makeRegistry(false);
    EXPECT_EQ(db->typeIdByName("Riraveroz"), 16000);
    EXPECT_EQ(db->typeIdByName("riraveroz"), 0);
    EXPECT_EQ(db->typeIdByName(""), 0);
    EXPECT_STREQ(db->componentName(100), "Rack");
    EXPECT_EQ(db->componentName(1000), nullptr);
    EXPECT_EQ(db->findDescriptor(1000), nullptr);
    EXPECT_EQ(db->createComponent(1000), nullptr);
    EXPECT_EQ(ComponentsDatabase::typeName(1000), "");
    EXPECT_EQ(ComponentsDatabase::typeName(100), "Rack");
    for (const char* exact : {"Vor Iraz+", "Pro-Filter", "Zirada-Filter", "Cabinets & Mics"})
        EXPECT_NE(db->typeIdByName(exact), 0) << exact;
    EXPECT_EQ(db->findDescriptor(11000)->category(), "Legacy");
    EXPECT_EQ(db->findDescriptor(78000)->category(), "Delay & Echo");
}

TEST(ComponentRegistry, BrowsableListIsInByteOrderWithoutHidden)
{
    auto db = makeRegistry(false);
    std::vector<std::string> visible = names(db->visibleDescriptors());
    ASSERT_GE(visible.size(), 4u);
    auto position = [&](const std::string& name) {
        return std::find(visible.begin(), visible.end(), name) - visible.begin();
    };
    EXPECT_EQ(std::vector<std::string>(visible.begin(), visible.begin() + 4),
              (std::vector<std::string>{"AC Box", "Analog Sequencer", "AutoFilter", "Bass Rage"}));
    // Byte order: upper case before lower case, "Pro-Filter" before "RA Rur EZ".
    EXPECT_LT(position("Pro-Filter"), position("RA Rur EZ"));
    EXPECT_LT(position("RA Rur EZ"), position("Ravo Vov"));
    EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end()));
    EXPECT_LT(position("Cabinet IR Loader"), position("Cabinets & Mics"));
    EXPECT_EQ(position("Rack"), static_cast<std::ptrdiff_t>(visible.size()));
    std::vector<std::string> all = names(db->allDescriptors());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_NE(std::find(all.begin(), all.end(), "Rack"), all.end());
}

TEST(ComponentRegistry, EqualNamesKeepRegistrationOrderAndHiddenStaysOutOfVisibleLists)
{
    ComponentsDatabase db;
    db.registerDescriptor(new PlaceholderDescriptor("Beta", 900001000, "Tools"));
    db.registerDescriptor(new PlaceholderDescriptor("Alpha", 900002000, "Tools"));
    db.registerDescriptor(new PlaceholderDescriptor("Beta", 900003000, "Hidden"));
    const auto& all = db.allDescriptors();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(names(all), (std::vector<std::string>{"Alpha", "Beta", "Beta"}));
    EXPECT_EQ(all[1]->typeId(), 900001000);
    EXPECT_EQ(names(db.visibleDescriptors()), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(db.categories().size(), 2u);
    EXPECT_EQ(db.categories().at(1), "Hidden");
    EXPECT_EQ(db.visibleCategories().size(), 1u);
    // The lowest id with the name wins.
    EXPECT_EQ(db.typeIdByName("Beta"), 900001000);

    // A second registration of an id replaces the id mapping; both stay listed and owned.
    db.registerDescriptor(new PlaceholderDescriptor("Gamma", 900001000, "Tools"));
    EXPECT_STREQ(db.componentName(900001000), "Gamma");
    EXPECT_EQ(db.allDescriptors().size(), 4u);
    EXPECT_EQ(ComponentsDatabase::typeName(900001000), "Beta");
}

TEST(ComponentRegistry, SecondDatabaseHasOwnDescriptorsAndKeepsProcessNames)
{
    auto first = makeRegistry(false);
    auto second = makeRegistry(true);
    EXPECT_NE(first->findDescriptor(16000), second->findDescriptor(16000));
    EXPECT_EQ(ComponentsDatabase::typeName(16000), "Riraveroz");
    first->shutdown();
    EXPECT_FALSE(first->isRegistered());
    EXPECT_EQ(first->findDescriptor(16000), nullptr);
    EXPECT_TRUE(first->allDescriptors().empty());
    EXPECT_TRUE(first->categories().empty());
    EXPECT_EQ(ComponentsDatabase::typeName(16000), "Riraveroz");
    EXPECT_EQ(ComponentsDatabase::typeIdOfName("Embercrag"), 96000);
}

TEST(ComponentRegistry, InstalledFactoryReplacesThePlaceholder)
{
    struct OwnClass : PlaceholderComponent {
        OwnClass() : PlaceholderComponent(42000) {}
    };
    OVN::VLTR::DB::setComponentFactory(42000, []() -> Component* { return new OwnClass; });
    auto db = makeRegistry(false);
    OVN::VLTR::DB::setComponentFactory(42000, nullptr);
    std::unique_ptr<Component> cat(db->createComponent(42000));
    EXPECT_NE(dynamic_cast<OwnClass*>(cat.get()), nullptr);
    std::unique_ptr<Component> other(db->createComponent(15000));
    EXPECT_EQ(dynamic_cast<OwnClass*>(other.get()), nullptr);
    EXPECT_EQ(other->typeId(), 15000);
}

TEST(ComponentRegistry, CreatesFromXmlId)
{
    auto db = makeRegistry(false);
    struct Case {
        const char* id; // null: no attribute
        int32_t expected; // 0: no unit
    };
    for (const Case& c : {Case{"16000", 16000}, Case{"100", 100}, Case{nullptr, 0}, Case{"1000", 0},
                          Case{"abc", 0}, Case{"", 0}, Case{"99999999999", 0}}) {
        SCOPED_TRACE(c.id ? c.id : "(none)");
        ASSERT_TRUE(OVN::XML::initialize());
        OVN::XML::Document doc;
        ASSERT_TRUE(doc.create("component"));
        OVN::XML::Node root;
        ASSERT_TRUE(doc.getRoot(root));
        if (c.id)
            root.setAttribute("id", c.id);
        std::unique_ptr<Component> unit(db->createComponentFromXml(root));
        EXPECT_EQ(unit ? unit->typeId() : 0, c.expected);
    }
}

TEST(ComponentRegistry, MonoDefaultFollowsTheSetting)
{
    ComponentsDatabase db;
    EXPECT_TRUE(db.monoByDefault());
    EXPECT_TRUE(db.defaultsToMono(152000));
    EXPECT_TRUE(db.defaultsToMono(177000));
    EXPECT_FALSE(db.defaultsToMono(15000));
    db.setMonoByDefault(false);
    EXPECT_FALSE(db.defaultsToMono(152000));
    EXPECT_FALSE(db.defaultsToMono(15000));
}
