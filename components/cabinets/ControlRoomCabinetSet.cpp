#include "components/cabinets/ControlRoomCabinetSet.h"

#include "components/cabinets/CabinetResponseData.h"
#include "components/cabinets/MatchedCabinetRecord.h"

#include <array>
#include <stdexcept>

namespace OVN::DSP {

namespace {

// Amplifier matching records, one per set family: three filter sections as s-plane roots,
// their gains and an output gain.
constexpr SpeakerLoadRecord kMatchingA{{0, 0, -100000, 0, -6.565f, 64.354f, -6.565f, -64.354f, 0.00037765f, 0, 0,
                                        -100000, 0, -11.1525f, 132.2702f, -11.1525f, -132.2702f, 0.0003941425f,
                                        -1211.3146f, 0, -3486.9089f, 0, 1.40826f, 1}};
constexpr SpeakerLoadRecord kMatchingB{{0, 0, -100000, 0, -5.3606f, 82.228f, -5.3606f, -82.228f, 0.001380575f, 0, 0,
                                        -100000, 0, -32.428f, 178.1139f, -32.428f, -178.1139f, 0.000527165f,
                                        -854.48523f, 0, -2512.8389f, 0, 2.411775f, 1}};
constexpr SpeakerLoadRecord kMatchingC{{0, 0, -100000, 0, -3.8073f, 112.3311f, -3.8073f, -112.3311f, 0.00017783875f,
                                        0, 0, -100000, 0, -5.4429f, 122.9094f, -5.4429f, -122.9094f, 0.00089838624f,
                                        -956.10248f, 0, -2581.4209f, 0, 2.482055f, 1}};
constexpr SpeakerLoadRecord kMatchingD{{0, 0, -100000, 0, -7.2014f, 104.1204f, -7.2014f, -104.1204f, 0.00042419f, 0,
                                        0, -100000, 0, -5.6516f, 115.4774f, -5.6516f, -115.4774f, 0.000340815f,
                                        -1091.0846f, 0, -3326.2317f, 0, 1.215345f, 2}};
constexpr SpeakerLoadRecord kMatchingE{{0, 0, -100000, 0, -7.7419f, 120.2812f, -7.7419f, -120.2812f, 0.0011516125f,
                                        0, 0, -100000, 0, -5.9813f, 93.1212f, -5.9813f, -93.1212f, 0.00011904225f,
                                        -981.974f, 0, -2513.4094f, 0, 1.588395f, 1}};

struct SetDefinition {
    int32_t id;
    const char* name;
    std::array<const char*, ControlRoomCabinetSet::kMaxMicrophones> microphones;
    int32_t auxiliary;
    float levelDb;
    int32_t sampleRate;
    int32_t length;
    int32_t matchingId;
    const SpeakerLoadRecord* matchingRecord;
};

// Registration order.
const SetDefinition kSets[] = {
    {0, "AMERICAN 2X12", {"RIB 121", "CON 89", "CON 47", "CON 67", "DYN 421", "DYN 441", "CON 54"}, 1, 0.0f, 96000,
     4096, 2, &kMatchingA},
    {1, "BRITISH 2X12", {"RIB 121", "DYN 57", "CON 47", "CON 87", "DYN 421", "DYN 441"}, 0, 0.0f, 96000, 4096, 5,
     &kMatchingB},
    {5, "BRITISH 2X12 VALVE", {"RIB 121", "DYN 57", "CON 47", "CON 87", "DYN 421", "DYN 441"}, 0, 0.0f, 96000, 4096, 5,
     &kMatchingB},
    {2, "VINTAGE 4X12 V1", {"RIB 121", "DYN 57", "CON 47", "CON 67", "DYN 421", "DYN 441", "DYN 20", "RIB 160"}, 2,
     0.0f, 96000, 4096, 11, &kMatchingC},
    {3, "VINTAGE 4X12 V2", {"RIB 121", "DYN 57", "DYN 57", "CON 89", "DYN 421", "DYN 441", "DYN 20", "DYN 40"}, 2,
     0.0f, 96000, 4096, 11, &kMatchingC},
    {4, "MODERN 4X12", {"RIB 121", "DYN 57", "CON 47", "CON 67", "DYN 421", "DYN 441", "DYN 20", "DYN 40"}, 4, 0.0f,
     96000, 4096, 16, &kMatchingD},
    {10, "DAVIDIZA 4X12", {"47 M", "149 M", "47 M+", "149 M+", "47 V", "149 V", "47 V+", "149 V+"}, 5, 10.0f, 48000,
     2048, 16, &kMatchingE},
};

constexpr size_t kSetCount = std::size(kSets);

// The records live from their first use to the end of the program.
const std::array<ControlRoomCabinetSet, kSetCount>& setRecords()
{
    static const std::array<ControlRoomCabinetSet, kSetCount> records = [] {
        std::array<ControlRoomCabinetSet, kSetCount> out{};
        for (size_t s = 0; s < kSetCount; ++s) {
            const SetDefinition& d = kSets[s];
            ControlRoomCabinetSet& r = out[s];
            r.id = d.id;
            r.name = d.name;
            r.microphoneCount = 0;
            for (int32_t m = 0; m < ControlRoomCabinetSet::kMaxMicrophones; ++m) {
                const char* mic = d.microphones[static_cast<size_t>(m)];
                r.microphoneNames[m] = mic != nullptr ? mic : "";
                r.impulseResponses[m] = mic != nullptr ? controlRoomCabinetResponse(d.id, m, d.length) : nullptr;
                if (mic != nullptr)
                    r.microphoneCount = m + 1;
            }
            r.auxiliary = d.auxiliary;
            r.levelDb = d.levelDb;
            r.sampleRate = d.sampleRate;
            r.length = d.length;
            r.matchingId = d.matchingId;
            r.matchingRecord = *d.matchingRecord;
        }
        return out;
    }();
    return records;
}

std::vector<const ControlRoomCabinetSet*>& setList()
{
    static std::vector<const ControlRoomCabinetSet*> list;
    return list;
}

} // namespace

bool registerControlRoomCabinetSet(const ControlRoomCabinetSet* set)
{
    if (set == nullptr || findControlRoomCabinetSet(set->id) != nullptr)
        return false;
    auto& list = setList();
    if (list.size() >= list.max_size())
        throw std::length_error("list too long");
    list.push_back(set);
    return true;
}

const ControlRoomCabinetSet* findControlRoomCabinetSet(int32_t id)
{
    for (const ControlRoomCabinetSet* set : setList()) {
        if (set->id == id)
            return set;
    }
    return nullptr;
}

const std::vector<const ControlRoomCabinetSet*>& controlRoomCabinetSets()
{
    return setList();
}

void registerCabinetModelLists()
{
    for (const ControlRoomCabinetSet& set : setRecords())
        registerControlRoomCabinetSet(&set);
    for (const MatchedCabinetRecord& record : matchedCabinetModelTable())
        registerMatchedCabinetRecord(&record);
}

} // namespace OVN::DSP
