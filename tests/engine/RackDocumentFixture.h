#pragma once
// A rack for the rack-document tests: a root database (with or without an undo buffer) whose
// components database knows a few movable test unit types and the fixed unit types the
// document reader hands state to, a document rack holding those fixed units, and helpers that
// fill the rack, read its layout and write an older binary rack block.

#include "support/ComponentFakes.h"

#include "engine/comp/ComponentDescriptor.h"
#include "engine/persistence/ChunkBlock.h"
#include "platform/MemoryStream.h"
#include "platform/xml/XmlLibrary.h"
#include "platform/xml/XmlValues.h"
#include "sound/undo/UndoBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vt_doc {

namespace COMP = OVN::VLTR::COMP;
namespace DB = OVN::VLTR::DB;
using OVN::XML::Node;

// Movable types; kMonoType is an amplifier that stays mono with a stereo input.
constexpr int32_t kDriveType = 1000;
constexpr int32_t kDelayType = 2000;
constexpr int32_t kReverbType = 3000;
constexpr int32_t kMonoType = 4010;

// Fixed types.
constexpr int32_t kInOutType = 100;
constexpr int32_t kRemotePanelType = 6000;
constexpr int32_t kMetronomeType = 12000;
constexpr int32_t kLoopStationType = 53000;
constexpr int32_t kPresetVolumeType = 55000;
constexpr int32_t kTapeDeck1Type = 69000;
constexpr int32_t kGlobalFxType = 99000;
// A fixed unit without state of its own in documents.
constexpr int32_t kAmpAnalyserType = 66000;

// The input and output unit adds the two input channel switches; they share the effect's
// switch field, which is all the stereo check needs.
class InOutBinding : public vt_test::TestBinding {
public:
    void createParameters() override
    {
        TestBinding::createParameters();
        left = addBoolParameter(new ModeAdaptor(&vt_test::FakeEffect::setOn, &vt_test::FakeEffect::getOn), "Left",
                                "LC", &ComponentAudioBase::boolDisplayText, true, true);
        right = addBoolParameter(new ModeAdaptor(&vt_test::FakeEffect::setOn, &vt_test::FakeEffect::getOn), "Right",
                                 "RC", &ComponentAudioBase::boolDisplayText, true, true);
    }
    COMP::Parameter<bool>* left = nullptr;
    COMP::Parameter<bool>* right = nullptr;
};

// A test unit whose preset part (fixed units only) is its gain, and which records what the
// reader hands it.
class DocUnit : public vt_test::TestUnit {
public:
    DocUnit(int32_t type, bool isFixed) : TestUnit(type) { fix = isFixed; }

    COMP::ComponentAudioBase* createAudio() override
    {
        return type == kInOutType ? new InOutBinding : TestUnit::createAudio();
    }
    void writePresetPartXml(Node node) override
    {
        if (!fix)
            return;
        std::string text;
        OVN::XML::assignFloat(text, gain());
        node.setAttribute("gain", text);
    }
    void readPresetPartXml(Node node) override
    {
        ++presetPartReads;
        std::string text;
        if (node.getAttribute("gain", text))
            setGain(OVN::XML::toFloat(text));
    }
    void readXml(Node element) override
    {
        ++fullReads;
        TestUnit::readXml(element);
    }
    void setStereo(bool on) override
    {
        stereo = on;
        ++stereoCalls;
    }
    bool isStereo() const override { return stereo; }

    float gain()
    {
        float value = 0.0f;
        binding().gain->getValue(value);
        return value;
    }
    void setGain(float value) { binding().gain->setValue(value); }
    int steps()
    {
        int value = 0;
        binding().steps->getValue(value);
        return value;
    }
    void setSteps(int value) { binding().steps->setValue(value); }

    int presetPartReads = 0;
    int fullReads = 0;
    int stereoCalls = 0;
    bool stereo = false;
};

template <int32_t Type, bool Fixed>
class DocUnitOf : public DocUnit {
public:
    DocUnitOf() : DocUnit(Type, Fixed) {}
};

// Test suites that build XML documents start the XML library around them.
struct XmlSuite : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
};

inline DocUnit* doc(COMP::Component* unit)
{
    return static_cast<DocUnit*>(unit);
}

class DocRoot : public vt_test::FakeRoot {
public:
    // withUndo: the root's undo buffer records, as in a running instance.
    explicit DocRoot(bool withUndo)
    {
        if (withUndo)
            initialize();
        adopt(&components);
        adopt(&control);
        adopt(&sound);
        add<kDriveType, false>("Drive");
        add<kDelayType, false>("Delay");
        add<kReverbType, false>("Reverb");
        add<kMonoType, false>("Mono Amp");
        add<kInOutType, true>("Input Output");
        add<kRemotePanelType, true>("Remote Panel");
        add<kMetronomeType, true>("Metronome");
        add<kLoopStationType, true>("Loop Station");
        add<kPresetVolumeType, true>("Preset Volume");
        add<kTapeDeck1Type, true>("Tape Deck 1");
        add<kGlobalFxType, true>("Global Fx");
        add<kAmpAnalyserType, true>("Amp Analyser");
        components.mono.insert(kMonoType);
    }
    ~DocRoot() override
    {
        if (m_undoBuffer) {
            m_undoBuffer->clearHistory();
            m_undoBuffer.reset();
        }
        sound.rack().removeAllComponents();
        components.flushDeferredDeletions();
    }

    DB::Rack& rack() { return sound.rack(); }
    OVN::PM::UndoBuffer* buffer() { return m_undoBuffer.get(); }

    // A new unit of the type, ready to run (as the rack configures it).
    DocUnit* create(int32_t type)
    {
        COMP::Component* unit = components.createComponent(type);
        unit->setParentContainer(&rack());
        unit->attachToRack(&rack());
        unit->createAudioObject();
        unit->activate();
        unit->audio()->createParameters();
        unit->audio()->registerModulationSources();
        unit->switchOn(false);
        return doc(unit);
    }
    // The fixed units in the rack's order (the loop station only on request).
    void addFixedUnits(bool withLoopStation = false)
    {
        for (int32_t type : {kRemotePanelType, kInOutType, kTapeDeck1Type, kMetronomeType, kPresetVolumeType,
                             kGlobalFxType}) {
            DocUnit* unit = create(type);
            rack().append(unit, true);
            if (type == kInOutType)
                rack().setInOutUnit(unit);
            if (type == kGlobalFxType)
                rack().setGlobalFxUnit(unit);
        }
        if (withLoopStation)
            rack().insert(create(kLoopStationType), fixedUnit(kPresetVolumeType), false, true);
    }
    // A movable unit in front of the preset-volume unit.
    DocUnit* addMovable(int32_t type, float gain, int steps = 0)
    {
        DocUnit* unit = create(type);
        unit->setGain(gain);
        unit->setSteps(steps);
        rack().insert(unit, fixedUnit(kPresetVolumeType), false, true);
        return unit;
    }
    DocUnit* fixedUnit(int32_t type)
    {
        for (COMP::Component* unit = rack().first(); unit != nullptr; unit = unit->next())
            if (unit->isFix() && unit->typeId() == type)
                return doc(unit);
        return nullptr;
    }
    std::vector<DocUnit*> movable()
    {
        std::vector<DocUnit*> units;
        for (COMP::Component* unit = rack().first(); unit != nullptr; unit = unit->next())
            if (!unit->isFix())
                units.push_back(doc(unit));
        return units;
    }
    std::vector<int32_t> movableTypes()
    {
        std::vector<int32_t> types;
        for (DocUnit* unit : movable())
            types.push_back(unit->typeId());
        return types;
    }
    void setStereoInput(bool on)
    {
        auto& binding = static_cast<InOutBinding&>(*fixedUnit(kInOutType)->audio());
        binding.left->setValue(on);
        binding.right->setValue(on);
    }

private:
    template <int32_t Type, bool Fixed>
    void add(const char* name)
    {
        components.registerDescriptor(new COMP::ComponentDescriptorBase<DocUnitOf<Type, Fixed>>(name, Type, "Test"));
        components.names[Type] = name;
    }
};

// The older binary rack block of a rack: load marker (version 5 on), sound name (version 3
// on; UTF-16 form at version 6), remote panel state, unit blocks, then the fixed units' extra
// chunks.
inline void writeRackBlock(OVN::GP::Stream& stream, DocRoot& root, int32_t version, const std::string& name,
                           int32_t marker = 1)
{
    DB::ChunkBlockWrite block(stream, version);
    if (version >= 5)
        block.write(marker);
    if (version >= 3)
        block.writeString(name, version == 6 ? &OVN::GP::Stream::writeUtf16String : &OVN::GP::Stream::writeString);
    if (DocUnit* panel = root.fixedUnit(kRemotePanelType))
        panel->writeBinary(stream);
    const std::vector<DocUnit*> units = root.movable();
    block.write(static_cast<int32_t>(units.size()));
    for (DocUnit* unit : units) {
        DB::ChunkBlockWrite unitBlock(stream, 1);
        unitBlock.write(unit->typeId());
        unit->writeBinary(stream);
        unitBlock.close();
    }
    for (COMP::Component* unit = root.rack().first(); unit != nullptr; unit = unit->next())
        if (unit->isFix())
            unit->writeExtraChunk(stream);
    block.close();
}

inline std::vector<uint8_t> rackBlockBytes(DocRoot& root, int32_t version, const std::string& name,
                                           int32_t marker = 1)
{
    OVN::GP::MemoryStream stream;
    stream.setByteOrder(OVN::GP::kByteOrderNative);
    stream.memory().openOwned(OVN::GP::kModeReadWrite, 0, 256);
    writeRackBlock(stream, root, version, name, marker);
    const int64_t size = stream.storage()->tell();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.storage()->seek(0, OVN::GP::kSeekStart);
    stream.storage()->read(bytes.data(), bytes.size());
    return bytes;
}

// Reads bytes as the root's whole binary sound (the rack block, then the control part).
inline bool readRackBlock(DocRoot& root, std::vector<uint8_t> bytes)
{
    OVN::GP::MemoryStream stream;
    stream.setByteOrder(OVN::GP::kByteOrderNative);
    stream.memory().openBuffer(OVN::GP::kModeRead, bytes.data(), bytes.size());
    return root.sound.readBinary(stream);
}

} // namespace vt_doc
