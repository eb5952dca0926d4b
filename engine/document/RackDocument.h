#pragma once
// The rack document: writes the document rack's units as the "vt-rack" element of a sound and
// reads it back (preset loads give the fixed units only their preset part, a host session
// restore their complete state), and reads the older binary rack block. Movable units are
// either rebuilt or, when the rack already holds units of the same types in the same order,
// overwritten in place with one undoable snapshot each.
//
// User-interface thread. Units that may be running on the audio thread are rewritten under
// the audio rack's processing lock, one unit at a time; the audio thread then renders a
// silent span instead of waiting.
//
// The rack edits the readers need (removing, inserting and placing units, the two snapshots
// of a preset load) are protected virtual operations with plain implementations over the
// rack's list, each list change an undo step; a rack that offers richer edits overrides them.

#include "platform/xml/Node.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace OVN::GP {
class Stream;
}
namespace OVN::PM {
class UndoCommand;
}
namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class ChunkBlockRead;
class ComponentsDatabase;
class Rack;

class RackDocument {
public:
    // Type ids of the fixed units the readers hand state to.
    static constexpr int32_t kInOutTypeId = 100;
    static constexpr int32_t kTunerTypeId = 4000;
    static constexpr int32_t kRemotePanelTypeId = 6000;
    static constexpr int32_t kMetronomeTypeId = 12000;
    static constexpr int32_t kLoopStationTypeId = 53000;
    static constexpr int32_t kPresetVolumeTypeId = 55000;
    static constexpr int32_t kStompvane2TypeId = 63000;
    static constexpr int32_t kTapeDeck1TypeId = 69000;
    static constexpr int32_t kTapeDeck2TypeId = 70000;
    static constexpr int32_t kStompvane3TypeId = 83000;
    static constexpr int32_t kGlobalFxTypeId = 99000;
    static constexpr int32_t kSidechainInputTypeId = 141000;
    static constexpr int32_t kMacrosTypeId = 153000;

    // Versions of the older binary rack block: from kVersionName on it carries the sound name
    // (UTF-16 form exactly at kVersionUtf16Name), from kVersionLoadMarker on the load marker.
    static constexpr int32_t kVersionName = 3;
    static constexpr int32_t kVersionLoadMarker = 5;
    static constexpr int32_t kVersionUtf16Name = 6;
    // The smallest unit block: a bare chunk block header (magic, format, version, count,
    // end). Bounds the unit count of a binary block by the bytes that remain in it.
    static constexpr int64_t kMinUnitBlockBytes = 20;

    explicit RackDocument(Rack& rack);
    virtual ~RackDocument();
    RackDocument(const RackDocument&) = delete;
    RackDocument& operator=(const RackDocument&) = delete;

    // Appends "vt-rack" to the parent element.
    void writeXml(OVN::XML::Node parent);
    // Reads the "vt-rack" child of the parent; complete only for a host session restore.
    void readXml(OVN::XML::Node parent, bool complete);
    // Reads one older binary rack block at the stream's position, as one undoable "Load".
    // False, with the rack unchanged, when the block is damaged or the fixed units are
    // missing; true also for a block whose load marker says the rack is not loaded.
    bool readBinary(OVN::GP::Stream& stream);
    // Whether the older binary rack block at the stream's position is sound as a whole (the
    // check readBinary makes before it changes anything); the position is kept.
    bool checkBinary(OVN::GP::Stream& stream) const;

    // The metronome and the preset-volume unit of the top-level list (null when missing).
    std::pair<OVN::VLTR::COMP::Component*, OVN::VLTR::COMP::Component*> fixedUnitAnchors() const;
    // Set while a document is read.
    bool isLoading() const { return m_loading; }

protected:
    // A document is neither read nor restored before the rack holds its fixed units; here
    // that is when the input and output unit exists.
    virtual bool fixedUnitsAdded() const;
    // One snapshot of the metronome and one of the preset-volume unit, before a preset part
    // overwrites them.
    virtual void snapshotMetronomeAndPresetVolume();
    // Removes every movable unit of the top-level list, undoably.
    virtual void removeAllNonFixComponents();
    // Configures a new unit and inserts it undoably, switched off, in front of the
    // preset-volume unit (at the default position when the rack has none, else at the end).
    virtual void insertComponent(OVN::VLTR::COMP::Component* unit);
    // Moves a loop recorder of the top-level list in front of the preset-volume unit.
    virtual void placeLoopStation();
    // The rack's loop recorder, wherever it is; null when it has none.
    virtual OVN::VLTR::COMP::Component* loopStation() const;
    // The macros unit's complete state (a host session restore keeps its assignments).
    virtual void readMacros(OVN::VLTR::COMP::Component* unit, OVN::XML::Node element);

    // Runs a command through the root's undo subscriber (it records it in the open
    // transaction); without a root or undo buffer it is executed once and dropped.
    void runCommand(std::unique_ptr<OVN::PM::UndoCommand> command, int lockKind);
    // Runs a snapshot of the unit, capturing its present state.
    void snapshot(OVN::VLTR::COMP::Component* unit);

    Rack& rack() const { return m_rack; }
    ComponentsDatabase* componentsDatabase() const;
    // Units of the top-level list: the movable ones, and the first fixed one of a type.
    std::vector<OVN::VLTR::COMP::Component*> movableUnits() const;
    OVN::VLTR::COMP::Component* fixedUnit(int32_t typeId) const;

private:
    enum class Hand { Nothing, PresetPart, Full, PresetPartOfFull, Macros };
    struct FixedUnitRule {
        int32_t typeId;
        Hand presetPass;
        Hand completePass;
    };
    static const FixedUnitRule* ruleOf(int32_t typeId);

    void presetPartPass(OVN::XML::Node fixComponents);
    void completePass(OVN::XML::Node parent);
    void hand(Hand what, OVN::VLTR::COMP::Component* unit, OVN::XML::Node full, OVN::XML::Node presetPart);
    bool restoreSameLayoutXml(const std::vector<OVN::XML::Node>& elements, bool adaptToStereo);
    void rebuildXml(const std::vector<OVN::XML::Node>& elements, bool adaptToStereo);
    // Walks the block once without changing anything; false when it is damaged.
    bool checkBinaryBlock(OVN::GP::Stream& stream) const;
    void readBinaryHead(ChunkBlockRead& block, int32_t version);
    bool restoreSameLayoutBinary(OVN::GP::Stream& stream, int32_t count, int32_t version);
    void rebuildBinary(OVN::GP::Stream& stream, int32_t count, int32_t version);
    // Reads into a unit that may be running: under the audio rack's processing lock.
    template <class Read>
    void rewriteRunning(OVN::VLTR::COMP::Component* unit, Read read);

    Rack& m_rack;
    bool m_loading = false;
};

} // namespace OVN::VLTR::DB
