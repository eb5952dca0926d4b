#pragma once
// A root database with a real undo buffer around the document rack, and registered test unit
// types: the fifteen fixed units (as small stand-ins that keep the fixed units' placement
// rules), user units named by one letter, a split with two partners and a container. A rack's
// top-level list then reads as a short text: fixed units in capitals, "|" for the preset
// volume unit, "^" for the amp analyser.

#include "engine/comp/ComponentDescriptor.h"
#include "engine/container/ComponentContainer.h"
#include "engine/database/Rack.h"
#include "sound/undo/UndoBuffer.h"
#include "support/ComponentFakes.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vt_test::docrack {

// Letters of the fixed units and of the user unit types.
inline const std::map<int32_t, char>& letters()
{
    static const std::map<int32_t, char> table = {
        {153000, 'M'}, {89000, 'N'}, {6000, 'R'},  {63000, 'V'},  {83000, 'W'},  {2000, 'I'},  {100, 'O'},
        {69000, 'T'},  {141000, 'C'}, {4000, 'U'}, {12000, 'Q'},  {66000, '^'},  {99000, 'G'}, {70000, 'Z'},
        {55000, '|'},  {1000, 'a'},  {3000, 'b'},  {5000, 'c'},   {7000, 'd'},   {8000, 'S'},  {8001, 'm'},
        {8002, 'x'},   {90000, '['},
    };
    return table;
}

// Letters of destroyed units, in order.
inline std::string& destroyed()
{
    static std::string text;
    return text;
}

class Unit : public TestUnit {
public:
    explicit Unit(int32_t type) : TestUnit(type) {}
    ~Unit() override { destroyed() += letters().at(type); }
};

// A fixed unit: never dragged; the preset volume unit, the second tape deck and the global
// effects refuse units behind them, which makes them the places new units go in front of.
class FixedUnit : public Unit {
public:
    explicit FixedUnit(int32_t type) : Unit(type) { fix = true; }
    bool acceptsInsertedComponentsAfter(const COMP::Component*) const override
    {
        return type != 55000 && type != 70000 && type != 99000;
    }
};

// The input and output unit: its "LC" and "RC" switches tell whether the rack input is stereo.
class InOutUnit : public FixedUnit {
public:
    struct Binding : TestBinding {
        void createParameters() override
        {
            TestBinding::createParameters();
            for (const char* id : {"LC", "RC"})
                addBoolParameter(new ModeAdaptor(&TestEffect::setOn, &TestEffect::getOn, {}, false), id, id, nullptr,
                                 true, true);
        }
    };
    InOutUnit() : FixedUnit(100) {}
    COMP::ComponentAudioBase* createAudio() override { return new Binding; }
};

// A user unit with a stereo switch.
class StereoUnit : public Unit {
public:
    struct Binding : TestBinding {
        void createParameters() override
        {
            TestBinding::createParameters();
            addBoolParameter(new ModeAdaptor(&TestEffect::setOn, &TestEffect::getOn), "Stereo", "CASSt", nullptr, true,
                             true);
        }
        bool isStereoSwitchable() const override { return true; }
    };
    explicit StereoUnit(int32_t type) : Unit(type) {}
    COMP::ComponentAudioBase* createAudio() override { return new Binding; }
};

// A split part leads back to its start.
class SplitPart : public Unit {
public:
    SplitPart(int32_t type, COMP::Component* head) : Unit(type), m_head(head) {}
    COMP::Component* groupHead() override { return m_head; }

private:
    COMP::Component* m_head;
};

// A split start whose divider and end exist with it.
class SplitStart : public Unit {
public:
    SplitStart() : Unit(8000), m_middle(new SplitPart(8001, this)), m_end(new SplitPart(8002, this)) {}
    void attach() override
    {
        adopt(m_middle);
        adopt(m_end);
    }
    int32_t partnerCount() const override { return 2; }
    COMP::Component* partner(int32_t index) const override { return index == 0 ? m_middle : m_end; }

private:
    COMP::Component* m_middle;
    COMP::Component* m_end;
};

class Box : public COMP::ComponentContainer {
public:
    Box() : ComponentContainer(0) {}
    int32_t typeId() const override { return 90000; }
    COMP::ComponentAudioBase* createAudio() override { return new TestBinding; }
    ~Box() override { destroyed() += '['; }
};

class Descriptor : public COMP::ComponentDescriptor {
public:
    Descriptor(int32_t type, std::function<COMP::Component*()> make)
        : ComponentDescriptor(std::string(1, letters().at(type)), type, "Test"), m_make(std::move(make))
    {
    }
    COMP::Component* create() const override { return m_make(); }

private:
    std::function<COMP::Component*()> m_make;
};

class Root : public FakeRoot {
public:
    Root()
    {
        m_undoBuffer = std::make_unique<OVN::PM::UndoBuffer>();
        m_undoBuffer->setRecording(true);
        adopt(&sound);
        adopt(&components);
        for (const auto& [type, letter] : letters()) {
            components.names[type] = std::string(1, letter);
            std::function<COMP::Component*()> make;
            if (type == 8000)
                make = [] { return new SplitStart; };
            else if (type == 8001 || type == 8002)
                continue; // made by their split start only
            else if (type == 90000)
                make = [] { return new Box; };
            else if (type == 100)
                make = [] { return new InOutUnit; };
            else if (type == 3000 || type == 5000)
                make = [type] { return new StereoUnit(type); };
            else if (std::isupper(static_cast<unsigned char>(letter)) || letter == '|' || letter == '^')
                make = [type] { return new FixedUnit(type); };
            else
                make = [type] { return new Unit(type); };
            components.registerDescriptor(new Descriptor(type, make));
        }
    }
    // The history goes first, while every database it reaches still lives.
    ~Root() override
    {
        sound.rack().removeAllComponents();
        m_undoBuffer.reset();
        components.flushDeferredDeletions();
    }
    OVN::PM::UndoBuffer& buffer() { return *m_undoBuffer; }
};

class DocumentRackFixture : public ::testing::Test {
public:
    DocumentRackFixture() : rack(root.sound.rack())
    {
        FakeRoot::installLookup();
        destroyed().clear();
    }
    ~DocumentRackFixture() override { FakeRoot::removeLookup(); }
    // Removals keep the unit's state as an XML preset.
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    static std::string order(const DB::ComponentContainer& list)
    {
        std::string text;
        for (COMP::Component* u = list.first(); u != nullptr; u = u->next())
            text += letters().at(u->typeId());
        return text;
    }
    std::string order() const { return order(rack); }
    // The user's chain: the units that are not fixed.
    std::string chain() const
    {
        std::string text;
        for (COMP::Component* u = rack.first(); u != nullptr; u = u->next())
            if (!u->isFix())
                text += letters().at(u->typeId());
        return text;
    }
    COMP::Component* make(int32_t type) { return rack.createComponent(static_cast<uint32_t>(type)); }
    COMP::Component* find(char letter) const
    {
        for (COMP::Component* u = rack.first(); u != nullptr; u = u->next())
            if (letters().at(u->typeId()) == letter)
                return u;
        return nullptr;
    }
    // Appends a user unit as the browser does.
    COMP::Component* append(int32_t type)
    {
        COMP::Component* unit = make(type);
        rack.appendComponent(unit, true, true, true);
        return unit;
    }
    // Returns once the undo worker has run a whole trim pass begun after the caller's edits.
    void settle()
    {
        auto& worker = root.buffer().worker();
        worker.doneEvent().tryWait();
        for (int i = 0; i < 2; ++i) {
            worker.wake();
            ASSERT_TRUE(worker.doneEvent().waitFor(std::chrono::seconds(10)));
        }
    }

    Root root;
    DB::Rack& rack;
};

} // namespace vt_test::docrack
