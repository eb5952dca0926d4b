// The matched cabinet pro unit: created by type id, its parameters (order, flags, defaults and
// value texts), the loading of the cabinet and room files on cabinet and variation changes,
// conversion of a 44.1 kHz response at a 96 kHz rack, the settle timer, the stored-cabinet
// reader and the meter scale.

#include "components/cabinets/MatchedCabinetPro.h"
#include "components/cabinets/MatchedCabinetProAU.h"
#include "components/cabinets/MatchedCabinetProType.h"
#include "components/cabinets/VtirWriter.h"
#include "engine/comp/ComponentDescriptor.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/registry/ComponentTypes.h"
#include "engine/registry/ExtraComponentsSwitch.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using OVN::VLTR::DB::ComponentsDatabase;
namespace fs = std::filesystem;

namespace {

constexpr int kBlock = SignalRecord::kBlockFrames;

struct Registry {
    Registry()
    {
        registerMatchedCabinetPro();
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(false);
        OVN::VLTR::DB::registerComponentTypeTable(db);
        OVN::VLTR::APP::setExtraComponentsSwitchOverride(std::nullopt);
    }
    ComponentsDatabase db;
};

// A unit set up as the rack sets one up, its responses read from `content`.
struct CabinetUnit : Registry {
    explicit CabinetUnit(const fs::path& content = VT_CABINET_CONTENT_DIR, float rate = 48000.0f)
    {
        MatchedCabinetProAU::setContentFolder(content);
        unit.reset(db.createComponent(MatchedCabinetPro::kTypeId));
        unit->createAudioObject();
        au().createParameters();
        unit->activate();
        au().prepare(rate, kBlock);
        au().resetParametersToDefaults();
    }
    MatchedCabinetProAU& au() const { return *static_cast<MatchedCabinetProAU*>(unit->audio()); }
    ParameterBase* parameter(const char* id) const
    {
        ParameterBase* p = au().findParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return p;
    }
    std::string text(const char* id) const
    {
        ParameterBase* p = parameter(id);
        std::string out;
        p->displayFormatter()(p->getNormalizedValue(), out, unit.get());
        return out;
    }
    std::unique_ptr<Component> unit;
};

std::vector<uint8_t> floatWave(int rate, int channels, const std::vector<float>& interleaved)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    const auto bytes = static_cast<uint32_t>(interleaved.size() * 4);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(3);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 4));
    u16(uint16_t(channels * 4));
    u16(32);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    const auto* raw = reinterpret_cast<const uint8_t*>(interleaved.data());
    out.insert(out.end(), raw, raw + bytes);
    return out;
}

// A content folder holding the two files of one cabinet and variation, each a constant.
fs::path contentWith(const std::string& name, const char* stem, const char* letter, int rate, float cabinet,
                     float room, int frames = 2205)
{
    const fs::path root = fs::path(testing::TempDir()) / name;
    const fs::path folder = root / "Matched Cabinet Pro";
    fs::remove_all(root);
    fs::create_directories(folder);
    const std::vector<float> cab(size_t(frames) * 2, cabinet), rm(size_t(frames) * 2, room);
    EXPECT_TRUE(VtirWriter::writeFile(folder / (std::string(stem) + "_" + letter + ".vtir"), floatWave(rate, 2, cab), 2,
                                      MatchedCabinetPro::kTypeId));
    EXPECT_TRUE(VtirWriter::writeFile(folder / (std::string(stem) + "_room_" + letter + ".vtir"),
                                      floatWave(rate, 2, rm), 2, MatchedCabinetPro::kTypeId));
    return root;
}

} // namespace

TEST(MatchedCabinetPro, CreatedByTypeIdWithItsBindingAndViews)
{
    Registry registry;
    const ComponentDescriptor* descriptor = registry.db.findDescriptor(MatchedCabinetPro::kTypeId);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->typeName(), "Matched Cabinet Pro");
    EXPECT_EQ(descriptor->category(), "Cabinets");
    std::unique_ptr<Component> unit(registry.db.createComponent(156000));
    ASSERT_NE(dynamic_cast<MatchedCabinetPro*>(unit.get()), nullptr);
    unit->createAudioObject();
    ASSERT_NE(dynamic_cast<MatchedCabinetProAU*>(unit->audio()), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(unit->audio()) % 64, 0u);
    EXPECT_EQ(unit->audio()->stageKind(), 2);
    EXPECT_TRUE(unit->isStereoSwitchable());
    EXPECT_EQ(unit->stereoParameterId(), "st");
    EXPECT_TRUE(unit->hasSmallUI());
    EXPECT_TRUE(unit->hasMidUI());
    EXPECT_FALSE(unit->hasBigUI());
    EXPECT_EQ(MatchedCabinetPro::offeredCabinets().size(), 26u);
    EXPECT_EQ(*MatchedCabinetPro::offeredCabinets().begin(), 0);
    EXPECT_EQ(*MatchedCabinetPro::offeredCabinets().rbegin(), 25);
}

TEST(MatchedCabinetPro, NewStateOfTheDsp)
{
    std::unique_ptr<OVN::DSP::MatchedCabinetPro> owned(new OVN::DSP::MatchedCabinetPro);
    const OVN::DSP::MatchedCabinetPro& dsp = *owned;
    EXPECT_EQ(dsp.getParamCrossfader(), 0.5f);
    EXPECT_FALSE(dsp.responses().hasResponses());
    EXPECT_FALSE(dsp.responses().isConverted());
    EXPECT_EQ(dsp.responses().responseRate(), 1.0f);
    EXPECT_EQ(dsp.responses().cabinetLevel(), 1.0f);
    EXPECT_EQ(dsp.responses().roomLevel(), 1.0f);
    EXPECT_EQ(dsp.minimumDb(), -21.0f);
    EXPECT_EQ(dsp.maximumDb(), 9.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&dsp) % 32, 0u);
}

TEST(MatchedCabinetPro, ParametersInOrderWithFlagsDefaultsAndTexts)
{
    CabinetUnit cab;
    const char* order[] = {"Pwr", "LL", "MV", "c", "Cab", "V", "st"};
    const char* names[] = {"On/Off", "Learn", "Volume", "X-Fade", "Cabinet", "Cab A/B", "Stereo"};
    const auto& parameters = cab.au().parameters();
    ASSERT_EQ(parameters.size(), std::size(order));
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i]->shortId(), order[i]);
        EXPECT_EQ(parameters[i]->name(), names[i]);
    }
    const struct {
        const char* id;
        uint32_t set, clear;
    } flags[] = {
        {"LL", ParameterBase::binary | 0x2u | 0x80u,
         ParameterBase::auto_save | ParameterBase::automatable | ParameterBase::modulatable},
        {"Cab", 0, ParameterBase::automatable | ParameterBase::modulatable},
        {"V", ParameterBase::binary, ParameterBase::automatable},
        {"st", ParameterBase::binary, ParameterBase::automatable | ParameterBase::modulatable},
        {"MV", ParameterBase::auto_save, 0},
        {"c", ParameterBase::auto_save, 0},
    };
    for (const auto& f : flags) {
        ParameterBase* p = cab.parameter(f.id);
        EXPECT_EQ(p->flags() & f.set, f.set) << f.id;
        EXPECT_EQ(p->flags() & f.clear, 0u) << f.id;
    }
    EXPECT_EQ(cab.parameter("Cab")->stepCount(), 1000);

    const struct {
        const char* id;
        const char* text;
    } defaults[] = {{"c", "80% Cabinet / 20% Room"}, {"MV", " +0.0dB"}, {"Cab", "1.00"}, {"V", "Off"},
                    {"st", "On"}, {"LL", "Off"}};
    for (const auto& d : defaults)
        EXPECT_EQ(cab.text(d.id), d.text) << d.id;
    EXPECT_EQ(cab.au().getParamCabinet(), 0);
    EXPECT_TRUE(cab.unit->isStereo());

    cab.parameter("c")->setValue(0.0f);
    EXPECT_EQ(cab.text("c"), "100% Cabinet / 0% Room");
    cab.parameter("c")->setValue(0.76f);
    EXPECT_EQ(cab.text("c"), "24% Cabinet / 76% Room");
    cab.parameter("MV")->setValue(0.0f);
    EXPECT_EQ(cab.text("MV"), "-21.0dB");
    cab.parameter("MV")->setValue(1.0f);
    EXPECT_EQ(cab.text("MV"), " +9.0dB");
    cab.parameter("Cab")->setValue(1000);
    EXPECT_EQ(cab.text("Cab"), "10.00");
}

TEST(MatchedCabinetPro, CabinetAndVariationChangesLoadTheirFiles)
{
    // Only Jump (9) variation B exists here.
    const fs::path content = contentWith("mcp_b", "Jump", "B", 48000, 0.5f, 0.25f);
    CabinetUnit cab(content);
    EXPECT_EQ(cab.au().loadCount(), 0) << "cabinet 0 has no files here";
    EXPECT_FALSE(cab.au().dsp().responses().hasResponses());

    cab.parameter("Cab")->setValue(9);
    EXPECT_EQ(cab.au().getParamCabinet(), 9);
    EXPECT_EQ(cab.au().loadCount(), 0) << "Jump_A.vtir is missing: nothing changes";
    const int32_t attempts = cab.au().readAttempts();
    cab.parameter("Cab")->setValue(9);
    EXPECT_EQ(cab.au().readAttempts(), attempts) << "the same cabinet reads no file";

    cab.parameter("V")->setValue(true);
    EXPECT_EQ(cab.au().loadCount(), 1) << "Jump_B.vtir and Jump_room_B.vtir";
    const auto& responses = cab.au().dsp().responses();
    ASSERT_TRUE(responses.hasResponses());
    EXPECT_TRUE(responses.isConverted()) << "prepared: converted at once";
    EXPECT_EQ(responses.convertedLength(), 2205);
    EXPECT_EQ(responses.convertedCabinet().channel(1)[100], 0.5f);
    EXPECT_EQ(responses.convertedRoom().channel(0)[100], 0.25f);

    // An index outside the table (a stored preset) loads nothing and keeps the responses.
    const int32_t before = cab.au().readAttempts();
    cab.au().setParamCabinet(40);
    EXPECT_EQ(cab.au().readAttempts(), before);
    EXPECT_EQ(cab.au().loadCount(), 1);
    EXPECT_TRUE(responses.hasResponses());
    fs::remove_all(content);
}

TEST(MatchedCabinetPro, GeneratedContentLoadsForEveryCabinet)
{
    CabinetUnit cab;
    EXPECT_EQ(cab.au().loadCount(), 1) << "the default cabinet 0";
    for (int index = 1; index < 26; ++index)
        cab.au().setParamCabinet(index);
    cab.au().setParamCabinetVariation(true);
    EXPECT_EQ(cab.au().loadCount(), 27);
    EXPECT_GT(cab.au().dsp().responses().convertedLength(), 0);
}

TEST(MatchedCabinetPro, A44kResponseAtA96kRackIsStretchedAndScaled)
{
    const fs::path content = contentWith("mcp_44k", "ACBox", "A", 44100, 1.0f, 0.5f, 4410);
    CabinetUnit cab(content, 96000.0f);
    const auto& responses = cab.au().dsp().responses();
    ASSERT_TRUE(responses.isConverted());
    EXPECT_EQ(responses.responseRate(), 96000.0f);
    const OVN::AB::AudioBlock& converted = responses.convertedCabinet();
    const double ratio = 96000.0 / 44100.0;
    EXPECT_NEAR(converted.frameCount(), 4410 * ratio, 40.0);
    EXPECT_NEAR(converted.channel(0)[converted.frameCount() / 2], 44100.0 / 96000.0, 2e-3);

    EXPECT_EQ(cab.au().dsp().crossFadeBlocks(), 113) << "150 ms of 128-frame blocks at 96 kHz";

    // A new rack rate converts the same pair again.
    cab.au().prepare(48000.0f, kBlock);
    EXPECT_EQ(cab.au().dsp().preparedRate(), 48000.0f);
    EXPECT_EQ(cab.au().dsp().crossFadeBlocks(), 56);
    EXPECT_EQ(responses.responseRate(), 48000.0f);
    EXPECT_NEAR(responses.convertedCabinet().frameCount(), 4410 * 48000.0 / 44100.0, 40.0);
    fs::remove_all(content);
}

TEST(MatchedCabinetPro, CrossfadeSettlesAfterTwoTimerTicks)
{
    CabinetUnit cab;
    auto& dsp = cab.au().dsp();
    EXPECT_FALSE(cab.au().handleTimerEvent(3)) << "other events go to the base";
    dsp.setParamCrossfader(0.6f);
    EXPECT_TRUE(dsp.isCrossfaderChanged());
    EXPECT_TRUE(cab.au().handleTimerEvent(2));
    EXPECT_FALSE(dsp.isCrossfaderChanged()) << "taken by the first tick";
    dsp.setParamCrossfader(0.6f);
    EXPECT_FALSE(dsp.isCrossfaderChanged()) << "the same value changes nothing";
    EXPECT_TRUE(cab.au().handleTimerEvent(2));
    EXPECT_TRUE(cab.au().handleTimerEvent(2));
    EXPECT_TRUE(dsp.isUpdatePending()) << "one more rebuild once settled";
}

TEST(MatchedCabinetPro, StoredCabinetIsReadFromTheFirstCabinetNode)
{
    ASSERT_TRUE(OVN::XML::initialize());
    const struct {
        const char* value; // null: no "Cabinet" node
        bool withValue;
        int32_t expected;
    } cases[] = {{"12", true, 12}, {"0", true, 0}, {"abc", true, 0}, {nullptr, false, 9}, {"3", false, 9}};
    for (const auto& c : cases) {
        OVN::XML::Document document;
        ASSERT_TRUE(document.create("component"));
        OVN::XML::Node root, audio, parameters, other, cabinet;
        document.getRoot(root);
        root.appendChild("component-audio", nullptr, &audio);
        audio.appendChild("parameters", nullptr, &parameters);
        parameters.appendChild("parameter", nullptr, &other);
        other.setAttribute("name", "X-Fade");
        other.setAttribute("value", "0.2");
        if (c.value != nullptr) {
            parameters.appendChild("parameter", nullptr, &cabinet);
            cabinet.setAttribute("name", "Cabinet");
            if (c.withValue)
                cabinet.setAttribute("value", c.value);
        }
        EXPECT_EQ(readCabinetValueInt(root), c.expected) << (c.value ? c.value : "none");
    }
    OVN::XML::terminate();
}

TEST(MatchedCabinetPro, MeterScaleIsTheSquareRootCappedAtOne)
{
    const struct {
        float level, position;
    } cases[] = {{0.0f, 0.0f}, {0.25f, 0.5f}, {1.0f, 1.0f}, {4.0f, 1.0f}, {0.01f, 0.1f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(OVN::DSP::MatchedCabinetPro::meterPosition(c.level), c.position) << c.level;
}
