#pragma once
// A rack unit that holds an ordered list of other rack units, its children, and behaves
// towards the rack like one unit: it is created, stored, switched, removed and moved as a
// whole and forwards the rack's life-cycle events to its children. Its own modulation
// database scopes modulation among the children to the container. Every edit of the
// children is undoable. Abstract: the concrete containers give the type id, the audio side
// and the controller database. User-interface thread.

#include "engine/comp/Component.h"
#include "engine/container/ComponentContainerModulationDatabase.h"
#include "engine/container/ContainerContentSummary.h"
#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/database/ComponentContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::VLTR::DB {
class ComponentsDatabase;
}

namespace OVN::VLTR::COMP {

class ComponentContainer : public Component,
                           public OVN::VLTR::DB::ComponentContainer,
                           public OVN::VLTR::DB::BlockingUndoSubscriber {
public:
    static constexpr int32_t kLoopStationTypeId = 53000;
    static constexpr int32_t kOriginalCabinetTypeId = 88000;
    static constexpr int32_t kControlRoomTypeId = 100000;
    static constexpr int32_t kControlRoomCustom8TypeId = 119000;

    // keepRemovedChildren set: the children that a read replaces are only unlinked, and
    // whoever started the load disposes of them.
    explicit ComponentContainer(int32_t keepRemovedChildren);
    // Leaves the children alone (they are deleted through the components database).
    ~ComponentContainer() override;

    // ---- unit operations ----
    // Links the embedded modulation database to the root.
    void attach() override;
    OVN::XML::Node writeXml(OVN::XML::Node parent) override;
    void readXml(OVN::XML::Node element) override;
    void readPresetXml(OVN::XML::Node node) override;
    void writePresetXml(OVN::XML::Node node) override;
    // Hands every child to deferred deletion, then deactivates the container itself.
    void deactivate() override;
    void enterChain() override;
    void leaveChain() override;
    bool isInChain() const override;
    bool isOutOfChain() const override;
    // Deletes the children, last first (the rack calls it before it deletes the container).
    void clearChildren() override;
    void leaveRack() override;
    void beforeEnterRack() override;
    void afterLeaveRack() override;
    void enterRack() override;
    void setStereo(bool on) override;
    // Whether the unit is a direct child.
    bool containsUnit(const Component* unit) const override;
    bool isContainer() const override { return true; }

    // ---- children ----
    // The "component-container" element: the given node itself when it has that name, else
    // its first child element of that name.
    virtual void readChildrenXml(OVN::XML::Node node);
    virtual void writeChildrenXml(OVN::XML::Node node);
    // Replaces several children (at least two) by one new unit of the type, as one step;
    // null for an unknown type id.
    virtual Component* replaceChildren(std::vector<Component*> units, int32_t typeId, const std::string& presetName,
                                       const std::string& presetBank);
    // Replaces one child by a new unit of the type, as one step; null for an unknown type id.
    virtual Component* swapChild(Component* oldChild, int32_t typeId, const std::string& presetName,
                                 const std::string& presetBank);
    // The control assignments of every child that is not fixed, with or without undo.
    virtual void removeChildControls();
    virtual void removeChildControlsNoUndo();

    // ---- list ----
    // A new child of the type, prepared for this container and not yet linked; null for an
    // unknown type id.
    Component* createComponent(uint32_t typeId) override;
    OVN::VLTR::DB::ModulationDatabase* modulationDatabase() override { return &m_modulation; }
    bool isUnitContainer() const override { return true; }

    // ---- undo side ----
    OVN::VLTR::DB::Database* rootDatabase() override { return m_database; }

    // ---- undoable edits of the children ----
    void insertChildWithUndo(Component* unit, Component* neighbour, bool insertAfter, bool withPartners);
    void removeChildWithUndo(Component* unit, bool withPartners);
    // Removes every child that is not fixed and every modulation connection.
    void clearContainer();
    // Drops the children's control assignments, in a transaction on the given subscriber.
    void clearChildAssignments(OVN::VLTR::DB::BlockingUndoSubscriber* subscriber);

    // ---- state ----
    // The children a following read may take over instead of creating new ones; the given
    // vector is emptied.
    void setReuseCandidates(std::vector<Component*>& units);
    const std::vector<Component*>& reuseCandidates() const { return m_reuseCandidates; }
    void setContentVisible(bool visible) { m_contentVisible = visible; }
    bool isContentVisible() const { return m_contentVisible; }
    bool keepsRemovedChildren() const { return m_keepRemovedChildren != 0; }
    ComponentContainerModulationDatabase& ownModulationDatabase() { return m_modulation; }

    // Which unit types and cabinet models the first container found below the node holds.
    // Always true.
    bool summarizeContent(OVN::XML::Node node, ContainerContentSummary& summary);

protected:
    // Gives a unit created for this container its serial, parent, rack and audio side, and
    // activates it.
    void prepareChild(Component* unit);
    // Removes every child that is not fixed before a read.
    void removeChildrenForRead();

private:
    OVN::VLTR::DB::ComponentsDatabase* componentsDatabase() const;
    OVN::VLTR::DB::ModulationDatabase* rackModulationDatabase() const;
    std::string registeredName(const Component* unit) const;
    bool rackHasLoopStation() const;
    void dropForRead(Component* unit);
    void removeOneWithUndo(Component* unit);
    void addCompanions(Component* unit);
    // Loads the new unit's preset after a swap and matches the rack's input.
    void finishNewUnit(Component* unit, const std::string& presetName, const std::string& presetBank);

    bool m_contentVisible = true;
    ComponentContainerModulationDatabase m_modulation;
    std::vector<Component*> m_reuseCandidates;
    int32_t m_keepRemovedChildren;
};

} // namespace OVN::VLTR::COMP
