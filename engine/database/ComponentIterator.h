#pragma once
// Walks a unit list and the lists of its nested container units depth first, a container
// before its children. Searching by identifier, counting units of a type and building the
// audio process lists rely on it. User-interface thread (the walk must not race list edits).

#include <cstdint>
#include <deque>

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class ComponentIterator {
public:
    // Every unit, containers included.
    static constexpr int32_t kAll = 0;
    // Only units that are not containers (containers are entered, never returned).
    static constexpr int32_t kLeavesOnly = 1;
    // Every unit but the global-effects container and its content.
    static constexpr int32_t kWithoutGlobalFx = 2;

    static constexpr int32_t kGlobalFxTypeId = 99000;

    // The start unit is the first one returned whatever the mode; null gives an ended walk.
    ComponentIterator(OVN::VLTR::COMP::Component* start, int32_t mode);

    bool isValid() const { return m_current != nullptr; }
    OVN::VLTR::COMP::Component* current() const { return m_current; }
    // Advances to the next unit of the mode; returns it (null at the end).
    OVN::VLTR::COMP::Component* next();

private:
    // Steps 1 and 2: into a container, else to the next unit, leaving ended containers.
    void step();
    // Step 2 alone: while the current unit is null, leaves the innermost container.
    void climbOut();

    OVN::VLTR::COMP::Component* m_current;
    int32_t m_mode;
    std::deque<OVN::VLTR::COMP::Component*> m_stack;
};

} // namespace OVN::VLTR::DB
