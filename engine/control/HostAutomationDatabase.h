#pragma once
// The 512 automatable parameters the plug-in offers its host: which rack parameter answers
// which host slot, kept stable while units come and go and across saving and loading; the
// host's questions about a slot and the values it writes; and the value changes and edit
// gestures made inside the plug-in, reported back to the host. One per rack.
//
// Threads: assignment, clearing, reading and rebuild run on the editor thread. The host's
// questions come from its main thread and only try-lock the map mutex (a busy mutex makes a
// slot answer as if it had no record). The slot table is read without a lock by whichever
// thread applies host automation (audio, event or host main thread): its entries are
// atomic pointers, cleared when the audio rack starts a hand-over (clearSlots) and set again
// when the hand-over is done (rebuild); units are freed only after that, so a pointer loaded
// for one event stays valid for that event. Never keep a loaded pointer for a later event.
// parameterChanged, the edit gestures and sendParameterToHost run on any thread and take no
// lock of this database.
//
// A parameter finds its database through its root database when it is linked; the root
// installs the lookup (setRootLookup) once, so that parameters need not know the databases.

#include "engine/control/AutomatableParameter.h"
#include "engine/database/DatabaseOwner.h"
#include "engine/persistence/Guid.h"
#include "platform/xml/Node.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

namespace OVN::GP {
class Stream;
}
namespace OVN::AB {
struct ParameterInfo;
}
namespace OVN::VLTR::COMP {
class Component;
class ComponentAudioBase;
class ParameterBase;
} // namespace OVN::VLTR::COMP

namespace OVN::VLTR::DB {

class Database;
class HostAutomationServices;

// Which units an operation covers: all, the rack's (first slot below 384) or the global
// effects' (first slot 384 or above).
enum class AutomationScope : int32_t { All = 0, Rack = 1, GlobalFx = 2 };

class HostAutomationDatabase : public DatabaseOwner {
public:
    // Number of host-automation slots.
    static constexpr int32_t slotCount = 512;
    // The first slot of the global effects' range.
    static constexpr int32_t kGlobalFxFirstSlot = 384;
    // Slots 0-15 belong to the macros unit; other units search from here.
    static constexpr int32_t kFirstFreeSlot = 16;

    // Caller kinds reported with every touch, report and release.
    static constexpr int32_t kThreadOther = 0;
    static constexpr int32_t kThreadEditor = 1;
    static constexpr int32_t kThreadAudio = 2;
    static constexpr int32_t kThreadEvent = 3;

    // Type ids of the fixed units that own reserved slots.
    static constexpr int32_t kRackTypeId = 100;
    static constexpr int32_t kTunerTypeId = 4000;
    static constexpr int32_t kMetronomeTypeId = 12000;
    static constexpr int32_t kDizaZuverozTypeId = 53000;
    static constexpr int32_t kPresetVolumeTypeId = 55000;
    static constexpr int32_t kTapeDeck1TypeId = 69000;
    static constexpr int32_t kTapeDeck2TypeId = 70000;
    static constexpr int32_t kGlobalFxTypeId = 99000;
    static constexpr int32_t kSidechainInputTypeId = 141000;
    static constexpr int32_t kMacrosTypeId = 153000;

    using RootLookup = HostAutomationDatabase* (*)(Database* root);

    HostAutomationDatabase();
    ~HostAutomationDatabase() override;

    // The instrument side (null: no instrument). Any thread may read it afterwards.
    void setServices(HostAutomationServices* services);
    HostAutomationServices* services() const { return m_services.load(std::memory_order_acquire); }

    // ---- assignment (editor thread) ----

    // Gives the binding's automatable parameters slots from firstSlot on; -1 searches the
    // first free run. A unit already placed is left as it is.
    void assignSlots(OVN::VLTR::COMP::ComponentAudioBase* binding, int32_t firstSlot);
    // assignSlots (binding, -1), then tells the host its parameter list changed (not while
    // the rack is being read or pasted).
    virtual void addComponent(OVN::VLTR::COMP::ComponentAudioBase* binding);
    // Drops the unit's records and its parameters' host slots; the slot bindings go with the
    // next rebuild.
    virtual void removeComponent(OVN::VLTR::COMP::ComponentAudioBase* binding);
    // Unbinds all 512 slots and marks the sound modified.
    void clearSlots();
    // Binds the unit's recorded parameters to their free slots.
    void bindComponent(OVN::VLTR::COMP::Component* unit);
    // clearSlots, then bindComponent for every unit of the rack in depth-first order.
    virtual void rebuild();
    void clearScope(AutomationScope scope);
    // Assigns every unit of the scope again in rack order, then rebuilds.
    void reassignScope(AutomationScope scope);
    // reassignScope, then tells the host and marks the sound modified.
    void reassignScopeAndNotify(AutomationScope scope);

    // ---- host side (host's main thread) ----

    // "P%03d" of slot + 1, cut to maxLength characters.
    static void slotName(int32_t slot, int32_t maxLength, std::string& out);
    // The caller's requestedNameLength is the name's maximum; it stays in the record.
    void parameterInfo(int32_t slot, OVN::AB::ParameterInfo& info);
    // The record's formatter text of value; "unused" (false) for an unbound slot; out is left
    // alone (false) when the slot has no record or formatter or the map mutex is busy.
    bool valueToText(int32_t slot, double value, std::string& out);
    // The bound parameter's normalised value; 0.0 when unbound.
    double getValue(int32_t slot);
    // Dispatches the value as an automation event when the instrument is initialised.
    void setValueFromHost(int32_t slot, double value);
    // The parameter bound at the slot named by the slot's record (null: no record, map mutex
    // busy, slot 512).
    OVN::VLTR::COMP::ParameterBase* parameterForSlot(int32_t slot);
    // A copy of the record holding the slot; false when there is none or the mutex is busy.
    bool recordForSlot(int32_t slot, AutomatableParameter& record);

    // ---- slot table (any thread, no lock) ----

    // The parameter bound to the slot, or null. Load it once per event.
    OVN::VLTR::COMP::ParameterBase* boundParameter(int32_t slot) const;
    // Writes a host value into the slot's bound parameter without reporting it back to the
    // host; false when the slot is unbound. Real-time safe.
    bool applyHostValue(int32_t slot, float value);
    // Editor thread, before the parameter's unit goes away: the slot holding the parameter
    // is emptied and the parameter forgets its host slot.
    void unbindParameter(OVN::VLTR::COMP::ParameterBase* parameter);

    // ---- rack side (any thread) ----

    virtual void parameterChanged(OVN::VLTR::COMP::ParameterBase* parameter);
    // Touch and release of the parameter's slot; nothing for a null or binary parameter, one
    // without slot, or before the instrument is initialised.
    virtual void beginParameterEdit(OVN::VLTR::COMP::ParameterBase* parameter);
    virtual void endParameterEdit(OVN::VLTR::COMP::ParameterBase* parameter);
    void sendParameterToHost(int32_t slot, float value);
    int32_t callingThreadKind() const;

    // ---- persistence (editor thread) ----

    // Appends "host-automationdb" with the units of the scope to parent.
    void writeXml(OVN::XML::Node parent, AutomationScope scope);
    // Reads the "host-automationdb" child of node into the scope; nothing happens without one.
    void readXml(OVN::XML::Node node, AutomationScope scope);
    // The legacy binary block of the rack scope. Leaves the stream at the block's end.
    void readBinary(OVN::GP::Stream& stream);

    // The database that serves a root database's parameters: null for a null root, a root
    // without real-time control database, or before a lookup is installed.
    static HostAutomationDatabase* forRoot(Database* root);
    // Installed once at start-up (null removes it); not while parameters are being linked.
    static void setRootLookup(RootLookup lookup);

private:
    using UuidKey = std::array<uint8_t, 16>;
    using RecordList = std::list<AutomatableParameter>;

    static UuidKey keyOf(const Guid& uuid);
    // Erases the unit's records and every slot-index entry that points at one of them.
    std::map<UuidKey, RecordList>::iterator eraseUnitRecords(std::map<UuidKey, RecordList>::iterator unit);
    int32_t freeRunStart(OVN::VLTR::COMP::ComponentAudioBase* binding);
    bool claimSlot(OVN::VLTR::COMP::ParameterBase* parameter, int32_t slot);
    void notifyHost();
    void markSoundModified();
    bool instrumentInitialized() const;
    // The rack's unit of that type id (top level or in the global-effects container).
    OVN::VLTR::COMP::Component* fixedUnit(int32_t typeId) const;
    OVN::VLTR::COMP::Component* findUnit(const Guid& uuid) const;
    // Static automation on (without applying it) for the fixed units, in the stored order.
    void enableStaticAutomationOfFixedUnits();
    // assignSlots (binding, -1) for each fixed unit whose static-automation flag is set.
    void placeStaticFixedUnits();
    // A parameter whose stored host slot no longer holds it forgets the slot.
    void dropStaleHostSlots();

    std::array<std::atomic<OVN::VLTR::COMP::ParameterBase*>, slotCount> m_slots{};
    std::recursive_mutex m_slotMutex;
    std::map<UuidKey, RecordList> m_components;
    std::map<uint32_t, AutomatableParameter*> m_slotIndex;
    int32_t m_nextSlot = 0;
    std::recursive_mutex m_mapMutex;
    std::atomic<HostAutomationServices*> m_services{nullptr};
};

} // namespace OVN::VLTR::DB
