// The generated stand-in content: every amplifier type of the registry finds both impulse
// responses of both variations of its matched cabinet, and they load and decode.

#include "components/cabinets/AudioDecoder.h"
#include "components/cabinets/MatchedCabinetProFiles.h"
#include "components/cabinets/VtirFormat.h"
#include "components/cabinets/VtirReader.h"
#include "engine/ab/AudioBlock.h"
#include "engine/registry/ComponentTypes.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;
using OVN::VLTR::COMP::AudioDecoder;
using OVN::VLTR::COMP::MatchedCabinetProFiles;
using OVN::VLTR::COMP::VtirReader;
namespace Vtir = OVN::VLTR::COMP::Vtir;

namespace {

// The cabinet index each amplifier passes to its matched cabinet when it is inserted.
const std::map<int32_t, int32_t> kAmplifierCabinetIndex = {
    {38000, 0},   {54000, 1},   {80000, 2},   {92000, 3},   {16000, 4},   {87000, 5},   {91000, 6},
    {122000, 7},  {49000, 8},   {101000, 9},  {56000, 10},  {34000, 11},  {96000, 12},  {30000, 13},
    {79000, 14},  {62000, 15},  {81000, 16},  {134000, 17}, {152000, 18}, {150000, 19}, {151000, 20},
    {162000, 21}, {163000, 22}, {176000, 23}, {172000, 24}, {177000, 25}, {300000, 21},
};

fs::path contentFolder()
{
    return fs::path(VT_CABINET_CONTENT_DIR) / MatchedCabinetProFiles::kFolderName;
}

// Loads one response the way the matched cabinet pro does; empty block on failure.
bool load(const fs::path& path, int32_t requestedType, OVN::AB::AudioBlock& block, int32_t& rate)
{
    OVN::GP::MemoryStream stream;
    std::unique_ptr<AudioDecoder> decoder = VtirReader::openCabinetResponse(path, stream, requestedType);
    if (!decoder)
        return false;
    rate = decoder->sampleRate();
    const bool ok = decoder->readInto(block);
    decoder->close();
    return ok;
}

TEST(VtirContent, EveryAmplifierTypeHasItsCabinetAndRoomResponses)
{
    const OVN::VLTR::DB::ComponentCategory* amplifiers = nullptr;
    for (const auto& category : OVN::VLTR::DB::componentCategories()) {
        if (std::string(category.key) == "Amplifiers")
            amplifiers = &category;
    }
    ASSERT_NE(amplifiers, nullptr);
    ASSERT_FALSE(amplifiers->entries.empty());

    std::set<int32_t> indices;
    for (const auto& entry : amplifiers->entries) {
        const auto found = kAmplifierCabinetIndex.find(entry.typeId);
        ASSERT_NE(found, kAmplifierCabinetIndex.end()) << entry.displayName << " has no cabinet index";
        indices.insert(found->second);
        for (bool variationB : {false, true}) {
            for (bool room : {false, true}) {
                const fs::path path = room ? MatchedCabinetProFiles::roomFile(contentFolder(), found->second, variationB)
                                           : MatchedCabinetProFiles::cabinetFile(contentFolder(), found->second,
                                                                                 variationB);
                SCOPED_TRACE(path.string());
                ASSERT_TRUE(fs::is_regular_file(path));
                OVN::AB::AudioBlock block;
                int32_t rate = 0;
                ASSERT_TRUE(load(path, Vtir::kTypeMatchedCabinetPro, block, rate));
                EXPECT_EQ(rate, 48000);
                EXPECT_EQ(block.channelCount(), 2u);
                // A few hundred milliseconds; rooms ring longer than the close response.
                EXPECT_GE(block.frameCount(), room ? 24000u : 9600u);
                EXPECT_LE(block.frameCount(), 48000u);
                for (uint32_t c = 0; c < 2; ++c) {
                    const float peak = block.peak(c);
                    EXPECT_GT(peak, 0.1f);
                    EXPECT_LE(peak, 1.0f);
                }
                // Made for the matched cabinet pro: the custom control room does not take it.
                OVN::AB::AudioBlock other;
                EXPECT_FALSE(load(path, Vtir::kTypeControlRoomCustom, other, rate));
            }
        }
    }
    // Every stem of the cabinet table belongs to some amplifier.
    EXPECT_EQ(indices.size(), static_cast<size_t>(MatchedCabinetProFiles::kCabinetCount));
}

TEST(VtirContent, FileNamesFollowStemAndVariation)
{
    const fs::path folder = "/c/Matched Cabinet Pro";
    EXPECT_EQ(MatchedCabinetProFiles::cabinetFile(folder, 9, true), folder / "Jump_B.vtir");
    EXPECT_EQ(MatchedCabinetProFiles::roomFile(folder, 9, true), folder / "Jump_room_B.vtir");
    EXPECT_EQ(MatchedCabinetProFiles::cabinetFile(folder, 0, false), folder / "ACBox_A.vtir");
    EXPECT_EQ(MatchedCabinetProFiles::roomFile(folder, 25, false), folder / "BassRage_room_A.vtir");
    EXPECT_TRUE(MatchedCabinetProFiles::cabinetFile(folder, 26, false).empty());
    EXPECT_TRUE(MatchedCabinetProFiles::roomFile(folder, -1, true).empty());
    EXPECT_EQ(MatchedCabinetProFiles::stem(26), nullptr);
}

// The responses are speaker-like: most energy between the cone resonance and the roll-off.
TEST(VtirContent, CabinetResponsesAreBandLimited)
{
    const fs::path path = MatchedCabinetProFiles::cabinetFile(contentFolder(), 9, false);
    const fs::path raw = fs::path(testing::TempDir()) / "jump_a.wav";
    const std::string decode = std::string(VT_PYTHON) + " " + VT_VTIR_SCRIPT + " decode '" + path.string() + "' '"
        + raw.string() + "'";
    ASSERT_EQ(std::system(decode.c_str()), 0);
    // numpy measures the band energies of the payload that soundfile decodes.
    const std::string script = "import soundfile as sf, numpy as np, sys; d, r = sf.read(sys.argv[1]); "
                               "s = np.abs(np.fft.rfft(d[:, 0])) ** 2; f = np.fft.rfftfreq(len(d), 1 / r); "
                               "band = s[(f > 80) & (f < 6000)].sum(); high = s[f > 12000].sum(); "
                               "low = s[f < 30].sum(); sys.exit(0 if band > 100 * high and band > 20 * low else 1)";
    const std::string check = std::string(VT_PYTHON) + " -c \"" + script + "\" '" + raw.string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

} // namespace
