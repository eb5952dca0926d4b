#pragma once
// A root database with a real undo buffer, the document rack and registered test unit types,
// and a container unit in the rack: the ground for the container edit and persistence tests.
// Each test unit type is named by one letter, so a list reads as a short text ("abc").

#include "engine/comp/ComponentDescriptor.h"
#include "engine/container/ComponentContainer.h"
#include "sound/undo/UndoBuffer.h"
#include "support/ComponentFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt_test {

// Type ids of the test units and their letters.
inline const std::map<int32_t, char>& unitLetters()
{
    static const std::map<int32_t, char> letters = {
        {1000, 'a'}, {2000, 'b'}, {3000, 'c'}, {6000, 'd'}, {4000, 'S'}, {4001, 'm'}, {4002, 'x'}, {5000, 'P'},
        {156000, 'K'}, {11000, 'k'}, {53000, 'L'}, {90000, '['}, {91000, 'F'},
    };
    return letters;
}

// Labels of destroyed test units, in order.
inline std::vector<std::string>& destroyedUnits()
{
    static std::vector<std::string> destroyed;
    return destroyed;
}

class LabelledUnit : public TestUnit {
public:
    explicit LabelledUnit(int32_t type) : TestUnit(type) { label = std::string(1, unitLetters().at(type)); }
    ~LabelledUnit() override { destroyedUnits().push_back(label); }
    std::string label;
};

// A split: the head's partners are its middle and mix parts, which lead back to it.
class SplitPart : public LabelledUnit {
public:
    SplitPart(int32_t type, COMP::Component* head) : LabelledUnit(type), m_head(head) {}
    COMP::Component* groupHead() override { return m_head; }

private:
    COMP::Component* m_head;
};

class SplitHead : public LabelledUnit {
public:
    SplitHead() : LabelledUnit(4000), m_middle(new SplitPart(4001, this)), m_mix(new SplitPart(4002, this)) {}
    int32_t partnerCount() const override { return 2; }
    COMP::Component* partner(int32_t index) const override { return index == 0 ? m_middle : m_mix; }

private:
    COMP::Component* m_middle;
    COMP::Component* m_mix;
};

// An amplifier: wants one matched cabinet unless a cabinet follows it.
class TestAmp : public LabelledUnit {
public:
    TestAmp() : LabelledUnit(5000) {}
    bool wantsCompanions() const override
    {
        static const int32_t cabinets[] = {11000, 88000, 156000, 100000, 119000, 168000};
        for (const COMP::Component* u = next(); u != nullptr; u = u->next())
            for (int32_t id : cabinets)
                if (u->typeId() == id)
                    return false;
        return true;
    }
    int32_t companionCount() const override { return 1; }
    int32_t companionTypeId(int32_t) const override { return 156000; }
    void configureCompanion(int32_t, COMP::Component* unit) override { companion = unit; }
    COMP::Component* companion = nullptr;
};

class FixedUnit : public LabelledUnit {
public:
    FixedUnit() : LabelledUnit(91000) {}
    bool isFix() const override { return true; }
};

class Box : public COMP::ComponentContainer {
public:
    Box() : ComponentContainer(1) {}
    int32_t typeId() const override { return 90000; }
    COMP::ComponentAudioBase* createAudio() override { return new TestBinding; }
    ~Box() override { destroyedUnits().push_back("["); }
};

class FunctionDescriptor : public COMP::ComponentDescriptor {
public:
    FunctionDescriptor(int32_t type, std::function<COMP::Component*()> make)
        : ComponentDescriptor(std::string(1, unitLetters().at(type)), type, "Test"), m_make(std::move(make))
    {
    }
    COMP::Component* create() const override { return m_make(); }

private:
    std::function<COMP::Component*()> m_make;
};

class UndoRoot : public FakeRoot {
public:
    UndoRoot()
    {
        m_undoBuffer = std::make_unique<OVN::PM::UndoBuffer>();
        m_undoBuffer->setRecording(true);
        adopt(&sound);
        adopt(&components);
        for (const auto& [type, letter] : unitLetters()) {
            (void)letter;
            components.names[type] = std::string(1, unitLetters().at(type));
            std::function<COMP::Component*()> make;
            switch (type) {
            case 4000: make = [] { return new SplitHead; }; break;
            case 5000: make = [] { return new TestAmp; }; break;
            case 91000: make = [] { return new FixedUnit; }; break;
            case 90000: make = [] { return new Box; }; break;
            case 1000:
                make = [] {
                    auto* unit = new LabelledUnit(1000);
                    unit->withSource = true;
                    return unit;
                };
                break;
            default: make = [type] { return new LabelledUnit(type); }; break;
            }
            components.registerDescriptor(new FunctionDescriptor(type, make));
        }
    }
    // The history goes first, while every database it reaches still lives.
    ~UndoRoot() override
    {
        m_undoBuffer.reset();
        components.flushDeferredDeletions();
    }
    OVN::PM::UndoBuffer& buffer() { return *m_undoBuffer; }
};

class ContainerFixture : public ::testing::Test {
public:
    ContainerFixture() : rack(root.sound.rack())
    {
        FakeRoot::installLookup();
        prepare(box);
        rack.append(&box, true);
    }
    ~ContainerFixture() override
    {
        for (Box* b : {&box, &other}) {
            if (rack.contains(b))
                rack.remove(b, false);
            b->clearChildren();
        }
        root.buffer().clearHistory();
        root.components.flushDeferredDeletions();
        FakeRoot::removeLookup();
    }

    void prepare(Box& b)
    {
        root.adopt(&b);
        b.attachToRack(&rack);
        b.createAudioObject();
        b.audio()->createParameters();
        b.activate();
        b.switchOn(false);
    }
    // A new child of the type linked at the end without undo.
    COMP::Component* add(int32_t type, Box& to)
    {
        COMP::Component* unit = to.createComponent(static_cast<uint32_t>(type));
        to.append(unit, true);
        return unit;
    }
    COMP::Component* add(int32_t type) { return add(type, box); }

    static std::string order(const DB::ComponentContainer& list)
    {
        std::string text;
        for (COMP::Component* u = list.first(); u != nullptr; u = u->next())
            text += unitLetters().at(u->typeId());
        return text;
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

    UndoRoot root;
    DB::Rack& rack;
    Box box;
    Box other;
};

} // namespace vt_test
