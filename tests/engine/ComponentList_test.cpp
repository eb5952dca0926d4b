// The unit list of the rack and the containers: linking and unlinking with the notifications
// each unit hears, and the depth-first walk over nested containers.

#include "engine/comp/Component.h"
#include "engine/database/ComponentContainer.h"
#include "engine/database/ComponentIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace COMP = OVN::VLTR::COMP;
namespace DB = OVN::VLTR::DB;

// A unit that writes what it hears into a shared log as "<name>:<event>".
class LoggingUnit : public COMP::Component {
public:
    LoggingUnit(std::string name, std::vector<std::string>* log, int32_t type = 1000)
        : name(std::move(name)), type(type), m_log(log)
    {
    }
    int32_t typeId() const override { return type; }
    COMP::ComponentAudioBase* createAudio() override { return nullptr; }
    void beforeEnterRack() override { note("beforeEnter"); }
    void enterRack() override { note("enter"); }
    void leaveRack() override { note("leave"); }
    void afterLeaveRack() override { note("afterLeave"); }
    void beforeMove() override { note("beforeMove"); }
    void syncPowerWithContainer() override { note("sync"); }

    std::string name;
    int32_t type;

private:
    void note(const char* event)
    {
        if (m_log != nullptr)
            m_log->push_back(name + ":" + event);
    }
    std::vector<std::string>* m_log;
};

// A list that logs childrenChanged.
class LoggingList : public DB::ComponentContainer {
public:
    explicit LoggingList(std::vector<std::string>* log) : m_log(log) {}
    void childrenChanged() override { m_log->push_back("changed"); }

private:
    std::vector<std::string>* m_log;
};

class LoggingContainer : public LoggingUnit, public DB::ComponentContainer {
public:
    LoggingContainer(std::string name, int32_t type = 90000) : LoggingUnit(std::move(name), nullptr, type) {}
    bool isContainer() const override { return true; }
    bool isUnitContainer() const override { return true; }
};

std::string order(const DB::ComponentContainer& list)
{
    std::string text;
    for (COMP::Component* u = list.first(); u != nullptr; u = u->next())
        text += static_cast<LoggingUnit*>(u)->name;
    // The backward links must tell the same story.
    std::string backward;
    for (COMP::Component* u = list.last(); u != nullptr; u = u->previous())
        backward.insert(0, static_cast<LoggingUnit*>(u)->name);
    EXPECT_EQ(text, backward);
    return text;
}

class ComponentListTest : public ::testing::Test {
public:
    ComponentListTest() : list(&log)
    {
        for (const char* name : {"A", "B", "C", "D"})
            units.push_back(std::make_unique<LoggingUnit>(name, &log));
    }
    LoggingUnit* u(int i) { return units[static_cast<size_t>(i)].get(); }

    std::vector<std::string> log;
    LoggingList list;
    std::vector<std::unique_ptr<LoggingUnit>> units;
};

TEST_F(ComponentListTest, OperationsLinkInOrderAndNotify)
{
    struct Case {
        const char* what;
        void (*edit)(ComponentListTest&);
        const char* order;
        std::vector<std::string> log;
    };
    // Every case starts from A, B, C linked without notifications.
    const Case cases[] = {
        {"append notifies", [](ComponentListTest& t) { t.list.append(t.u(3), true); }, "ABCD",
         {"D:beforeEnter", "D:enter", "changed"}},
        {"append silent", [](ComponentListTest& t) { t.list.append(t.u(3), false); }, "ABCD", {"changed"}},
        {"insert before first", [](ComponentListTest& t) { t.list.insert(t.u(3), t.u(0), false, true); }, "DABC",
         {"D:beforeEnter", "D:enter", "changed"}},
        {"insert after last", [](ComponentListTest& t) { t.list.insert(t.u(3), t.u(2), true, true); }, "ABCD",
         {"D:beforeEnter", "D:enter", "changed"}},
        {"insert after middle", [](ComponentListTest& t) { t.list.insert(t.u(3), t.u(1), true, false); }, "ABDC",
         {"changed"}},
        {"insert before middle", [](ComponentListTest& t) { t.list.insert(t.u(3), t.u(1), false, false); }, "ADBC",
         {"changed"}},
        {"remove first", [](ComponentListTest& t) { t.list.remove(t.u(0), true); }, "BC",
         {"A:leave", "A:afterLeave", "changed"}},
        {"remove middle", [](ComponentListTest& t) { t.list.remove(t.u(1), false); }, "AC", {"changed"}},
        {"remove last", [](ComponentListTest& t) { t.list.remove(t.u(2), true); }, "AB",
         {"C:leave", "C:afterLeave", "changed"}},
        {"move last before first", [](ComponentListTest& t) { t.list.move(t.u(2), t.u(0), false, true); }, "CAB",
         {"C:beforeMove", "C:sync", "changed"}},
        {"move first after last", [](ComponentListTest& t) { t.list.move(t.u(0), t.u(2), true, true); }, "BCA",
         {"A:beforeMove", "A:sync", "changed"}},
        {"move first after next", [](ComponentListTest& t) { t.list.move(t.u(0), t.u(1), true, false); }, "BAC",
         {"changed"}},
        {"move onto itself", [](ComponentListTest& t) { t.list.move(t.u(1), t.u(1), true, false); }, "ABC",
         {"changed"}},
        {"clear", [](ComponentListTest& t) { t.list.clear(); }, "", {"changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.clear();
        for (int i = 0; i < 3; ++i)
            list.append(u(i), false);
        log.clear();
        c.edit(*this);
        EXPECT_EQ(order(list), c.order);
        EXPECT_EQ(list.count(), static_cast<int32_t>(std::string(c.order).size()));
        EXPECT_EQ(log, c.log);
    }
}

TEST_F(ComponentListTest, SingleUnitAndRemovedUnitKeepsItsLinks)
{
    EXPECT_FALSE(list.contains(u(0)));
    list.append(u(0), false);
    EXPECT_EQ(list.first(), u(0));
    EXPECT_EQ(list.last(), u(0));
    list.remove(u(0), false);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.count(), 0);

    for (int i = 0; i < 3; ++i)
        list.append(u(i), false);
    list.remove(u(1), false);
    EXPECT_FALSE(list.contains(u(1)));
    // The unlinked unit still points at its old neighbours; the list does not reach it.
    EXPECT_EQ(u(1)->previous(), u(0));
    EXPECT_EQ(u(1)->next(), u(2));
    EXPECT_EQ(u(0)->next(), u(2));
    list.insert(u(1), u(2), false, false);
    EXPECT_EQ(order(list), "ABC");
}

// A rack A, C1[x, C2[y]], B with the global-effects container G[z] between C1 and B.
class ComponentWalkTest : public ::testing::Test {
protected:
    ComponentWalkTest()
        : a("A", nullptr, 10), x("x", nullptr, 20), y("y", nullptr, 20), z("z", nullptr, 20), b("B", nullptr, 10),
          c1("C1"), c2("C2"), g("G", DB::ComponentIterator::kGlobalFxTypeId)
    {
        c2.append(&y, false);
        c1.append(&x, false);
        c1.append(&c2, false);
        g.append(&z, false);
        rack.append(&a, false);
        rack.append(&c1, false);
        rack.append(&g, false);
        rack.append(&b, false);
    }

    std::string walk(COMP::Component* start, int32_t mode)
    {
        std::string text;
        for (DB::ComponentIterator it(start, mode); it.isValid(); it.next()) {
            if (!text.empty())
                text += ",";
            text += dynamic_cast<LoggingUnit*>(it.current())->name;
        }
        return text;
    }

    DB::ComponentContainer rack;
    LoggingUnit a, x, y, z, b;
    LoggingContainer c1, c2, g;
};

TEST_F(ComponentWalkTest, VisitsDepthFirstByMode)
{
    EXPECT_EQ(walk(rack.first(), DB::ComponentIterator::kAll), "A,C1,x,C2,y,G,z,B");
    EXPECT_EQ(walk(rack.first(), DB::ComponentIterator::kLeavesOnly), "A,x,y,z,B");
    EXPECT_EQ(walk(rack.first(), DB::ComponentIterator::kWithoutGlobalFx), "A,C1,x,C2,y,B");
    EXPECT_EQ(walk(nullptr, DB::ComponentIterator::kAll), "");
    // The start unit comes first whatever the mode, even a container in leaves-only mode.
    EXPECT_EQ(walk(&c1, DB::ComponentIterator::kLeavesOnly), "C1,x,y,z,B");
}

TEST_F(ComponentWalkTest, GlobalEffectsAtTheEndOfANestedListIsLeftOutward)
{
    // G as the last unit of C2: the walk skips it and continues after C1.
    rack.remove(&g, false);
    c2.append(&g, false);
    EXPECT_EQ(walk(rack.first(), DB::ComponentIterator::kWithoutGlobalFx), "A,C1,x,C2,y,B");
    // An empty container is entered and left at once.
    c2.clear();
    EXPECT_EQ(walk(rack.first(), DB::ComponentIterator::kAll), "A,C1,x,C2,B");
}

TEST_F(ComponentWalkTest, SearchesByUuidAndCountsOrdinalsAcrossContainers)
{
    EXPECT_EQ(rack.findComponentByUuid(y.uuid()), &y);
    EXPECT_EQ(rack.findComponentByUuid(z.uuid()), &z);
    OVN::VLTR::Guid other = y.uuid();
    other.data4[7] ^= 1;
    EXPECT_EQ(rack.findComponentByUuid(other), nullptr);

    EXPECT_EQ(rack.ordinalOfSameType(&x), 1);
    EXPECT_EQ(rack.ordinalOfSameType(&y), 2);
    EXPECT_EQ(rack.ordinalOfSameType(&z), 3);
    EXPECT_EQ(rack.ordinalOfSameType(&b), 2);
    EXPECT_EQ(rack.ordinalOfSameType(nullptr), -1);
    LoggingUnit stray("S", nullptr, 20);
    EXPECT_EQ(rack.ordinalOfSameType(&stray), -1);

    // contains looks at the list itself only.
    EXPECT_TRUE(rack.contains(&c1));
    EXPECT_FALSE(rack.contains(&x));
    EXPECT_EQ(rack.count(), 4);
    EXPECT_EQ(c1.count(), 2);
}

} // namespace
