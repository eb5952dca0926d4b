#pragma once
// The base of every rack unit (amplifiers, cabinets, effects, modulators, splits, containers
// and the fixed units): identity, place in the rack, view and preset state, power following
// the unit's container, the process-list mark and the unit's persistence. Everything that
// touches audio is forwarded to the unit's audio binding (ComponentAudioBase).
//
// All operations run on the user-interface thread inside the rack's edits, except switchOn
// and switchOff, which the "Pwr" parameter's value adaptor also reaches from the audio thread
// (host automation, controllers, modulation); there they touch only the binding's effect.

#include "engine/comp/ListItemImpl.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/parameters/ParameterOwner.h"
#include "engine/persistence/Guid.h"
#include "platform/xml/Node.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace OVN::GP {
class Stream;
}
namespace OVN::VLTR::DB {
class ComponentContainer;
class Rack;
} // namespace OVN::VLTR::DB

namespace OVN::VLTR::COMP {

class ComponentAudioBase;
class ComponentUI;
struct ComponentPreset;

class alignas(64) Component : public OVN::VLTR::DB::DatabaseOwner,
                              public OVN::GP::DETAIL::ListItemImpl<Component>,
                              public ParameterOwner {
public:
    // View modes.
    static constexpr int32_t kViewSmall = 0;
    static constexpr int32_t kViewMid = 1;
    static constexpr int32_t kViewBig = 2;
    static constexpr int32_t kViewAutomatic = 4;

    // Kinds of the loaded preset (four-character codes).
    static constexpr uint32_t kPresetUndefined = 0x756E6466; // 'undf'
    static constexpr uint32_t kPresetFactory = 0x66616374;   // 'fact'
    static constexpr uint32_t kPresetUser = 0x75736572;      // 'user'

    // Type ids the base class asks about.
    static constexpr int32_t kMatchedCabinetTypeId = 156000;

    // A fresh unit: new random uuid, no binding, view automatic. Throws when the system
    // cannot deliver random bytes for the uuid.
    Component();
    // Deletes the ui object, then the binding (deactivated first when it is active).
    ~Component() override;

    // Virtual operations, in the order the unit classes know them.
    void attach() override {}

    // The "component" element below parent; returns it.
    virtual OVN::XML::Node writeXml(OVN::XML::Node parent);
    // Reads a "component" element (other elements are ignored).
    virtual void readXml(OVN::XML::Node element);
    // Only the stored identity of a "component" element (when the unit accepts stored ones).
    void readUuidXml(OVN::XML::Node element);
    // The unit's chunk block; stream failures throw OVN::VLTR::DB::ChunkBlockError.
    virtual bool writeBinary(OVN::GP::Stream& stream);
    // Never throws; false when the binding could not read its parameters.
    virtual bool readBinary(OVN::GP::Stream& stream);
    virtual void readPresetXml(OVN::XML::Node node);
    virtual void writePresetXml(OVN::XML::Node node);
    // Applies a chunk block as a preset: identity and view stay.
    virtual void loadPresetChunk(OVN::GP::Stream& stream);
    virtual void savePresetChunk(OVN::GP::Stream& stream);
    virtual void loadDefaultPreset();
    // A fixed unit's part of a rack preset; nothing in the base.
    virtual void readPresetPartXml(OVN::XML::Node /*node*/) {}
    virtual void writePresetPartXml(OVN::XML::Node /*node*/) {}
    // The extra chunk of a fixed unit in the rack's older binary form.
    virtual void readExtraChunk(OVN::GP::Stream& stream, int32_t version);
    virtual void writeExtraChunk(OVN::GP::Stream& stream);
    virtual bool isFix() const { return false; }
    virtual bool canBeDragged() const { return !isFix(); }
    // The binding must exist.
    virtual void activate();
    virtual void deactivate();
    virtual int32_t viewMode() const { return m_viewMode; }
    virtual bool acceptsInsertedComponentsBefore(const Component* /*unit*/) const { return true; }
    virtual bool acceptsInsertedComponentsAfter(const Component* /*unit*/) const { return true; }
    virtual bool isVisible() const { return m_visible; }
    virtual void setVisible(bool visible) { m_visible = visible; }
    virtual void enterChain();
    virtual void leaveChain();
    bool isInChain() const override { return m_inChain.load(std::memory_order_acquire); }
    virtual bool isOutOfChain() const { return !isInChain(); }
    virtual void switchOff(bool fade);
    virtual void switchOn(bool fade);
    virtual void suspend();
    virtual void resume();
    virtual bool isSwitchedOff() const;
    virtual bool isSuspended() const;
    // A constant query of the unit classes' interface: false in every class.
    virtual bool queryReserved() const { return false; }
    virtual void clearChildren() {}
    virtual void leaveRack();
    virtual void beforeEnterRack();
    virtual void beforeMove() {}
    virtual void afterLeaveRack() {}
    virtual void enterRack();
    virtual void syncPowerWithContainer();
    virtual void stopAudio();
    virtual int32_t partnerCount() const { return 0; }
    virtual Component* partner(int32_t /*index*/) const { return nullptr; }
    int32_t typeId() const override = 0;
    void onParameterChanged(ParameterBase* parameter) override;
    virtual bool wantsCompanions() const { return false; }
    virtual int32_t companionTypeId(int32_t /*index*/) const { return 0; }
    virtual int32_t companionCount() const { return 0; }
    virtual void configureCompanion(int32_t /*index*/, Component* /*unit*/) {}
    virtual Component* groupHead() { return this; }
    virtual bool followsGroupHead();
    // 0; 1 first part of a split, 3 its middle part, 2 its mix part.
    virtual int32_t splitRole() const { return 0; }
    virtual bool hasOnOffSwitch() const { return true; }
    virtual bool isStereoSwitchable() const;
    virtual bool hasSmallUI() const { return smallViewFlag() != 0; }
    virtual bool hasMidUI() const { return midViewFlag() != 0; }
    virtual bool hasBigUI() const { return bigViewFlag() != 0; }
    // False; the units that belong to the rack's header rather than its chain (the metronome,
    // the foot-controller units and the like) answer true.
    virtual bool isHeaderUnit() const { return false; }
    virtual void setStereo(bool on);
    virtual bool isStereo() const;
    virtual std::string stereoParameterId() const;
    virtual void setAcceptStoredUuid(bool accept) { m_acceptStoredUuid = accept; }
    virtual bool containsUnit(const Component* /*unit*/) const { return false; }
    virtual bool isContainer() const { return false; }
    // The unit class's audio binding; null for units without one.
    virtual ComponentAudioBase* createAudio() = 0;
    // The unit class's user-interface controller; null for units without one.
    virtual ComponentUI* createUI() { return nullptr; }
    virtual int32_t smallViewFlag() const { return 0; }
    virtual int32_t midViewFlag() const { return 0; }
    virtual int32_t bigViewFlag() const { return 0; }

    // What the unit's parameters ask of it.
    void* parameterEffect() override;
    bool isInDocumentRack() const override;
    bool isRackMacrosUnit() const override;

    // Life cycle and ownership.
    // Creates the binding (createAudio), makes this unit its owner and links it to the
    // unit's root database.
    void createAudioObject();
    void attachToRack(OVN::VLTR::DB::Rack* rack);
    OVN::VLTR::DB::Rack* getRackDatabase() const { return m_rack; }
    OVN::VLTR::DB::ComponentContainer* parentContainer() const { return m_parentContainer; }
    void setParentContainer(OVN::VLTR::DB::ComponentContainer* container);
    // Created on first request; a unit class without one answers null (and is asked again).
    ComponentUI* ui();
    bool hasUI() const { return m_ui != nullptr; }
    bool hasAudio() const { return m_audio != nullptr; }
    ComponentAudioBase* audio() const { return m_audio.get(); }
    bool isActive() const { return m_active; }

    // Identity and type.
    Guid uuid() const { return m_uuid; }
    // The registered name of the unit's type; null without database or registration.
    const char* typeName() const;
    int32_t serial() const { return m_serial; }
    void setSerial(int32_t serial) { m_serial = serial; }
    // The unit before this one in its list; with processingOnly the nearest one whose binding
    // has a process function.
    Component* previousUnit(bool processingOnly) const;
    // The parent container is not the rack's own list.
    bool isInsideContainer() const;
    // The parent container is the global-effects container's list.
    bool isInsideGlobalFx() const;
    // The container unit whose list holds this unit; null at the rack's top level.
    Component* containerUnit() const;

    // Preset information.
    void setPresetInfo(std::string name, std::string bank, uint32_t kind);
    const std::string& presetName() const { return m_presetName; }
    const std::string& presetBankName() const { return m_presetBankName; }
    const std::string& presetSaveBank() const { return m_presetSaveBank; }
    void setPresetSaveBank(std::string bank) { m_presetSaveBank = std::move(bank); }
    uint32_t presetKind() const { return m_presetKind; }
    bool acceptsStoredUuid() const { return m_acceptStoredUuid; }
    bool isPresetLoading() const { return m_presetLoading; }
    // Applies a stored preset record (its chunk as XML stream chunk or as chunk block).
    void restorePreset(const ComponentPreset& preset);

    // Controller assignments changed (control databases) / taken by the ui timer.
    void markAssignmentsChanged() { m_assignmentsChanged.store(true, std::memory_order_release); }
    bool takeAssignmentsChanged() { return m_assignmentsChanged.exchange(false, std::memory_order_acq_rel); }

    // View modes.
    int32_t storedViewMode() const { return m_storedViewMode; }
    void setViewMode(int32_t mode);
    void switchViewMode(int32_t mode, bool remember);
    void restoreViewMode();

protected:
    // Sets the sound database's modified mark when the unit has one.
    void markSoundModified() const;
    // The "Pwr" value of a unit with binding; fallback when it has no "Pwr".
    bool powerParameterOn(bool fallback) const;
    // The stored view mode as read: 1 or 2 are kept, anything else becomes 1.
    static int32_t acceptedStoredViewMode(int32_t mode);
    // Tells the ui object, when there is one, the view mode.
    void showViewMode();

    Guid m_uuid;
    std::unique_ptr<ComponentAudioBase> m_audio;
    std::unique_ptr<ComponentUI> m_ui;
    bool m_active = false;
    int32_t m_serial = -1;
    int32_t m_viewMode = kViewAutomatic;
    int32_t m_storedViewMode = kViewAutomatic;
    OVN::VLTR::DB::Rack* m_rack = nullptr;
    OVN::VLTR::DB::ComponentContainer* m_parentContainer = nullptr;
    bool m_visible = true;
    // Also read on the audio thread (a parameter's modulation asks whether its unit runs).
    std::atomic<bool> m_inChain{false};
    bool m_acceptStoredUuid = true;
    bool m_presetLoading = false;
    std::atomic<bool> m_assignmentsChanged{false};
    uint32_t m_presetKind = kPresetUndefined;
    std::string m_presetName;
    std::string m_presetBankName;
    std::string m_presetSaveBank;
};

} // namespace OVN::VLTR::COMP
