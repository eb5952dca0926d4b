// The control-room cabinet sets and the matched-cabinet models: their records, the
// process-wide lists and the generated microphone responses they point at.

#include "components/cabinets/ControlRoomCabinetSet.h"
#include "components/cabinets/MatchedCabinetRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace OVN::DSP;

namespace {

void expectPlausibleResponse(const float* samples, int32_t length, const std::string& what)
{
    ASSERT_NE(samples, nullptr) << what;
    double energy = 0.0;
    float peak = 0.0f;
    for (int32_t i = 0; i < length; ++i) {
        ASSERT_TRUE(std::isfinite(samples[i])) << what;
        energy += double(samples[i]) * samples[i];
        peak = std::max(peak, std::fabs(samples[i]));
    }
    EXPECT_GT(energy, 1e-3) << what;
    EXPECT_LE(peak, 1.0f) << what;
    // Faded out at the end: no click when the response is cut.
    EXPECT_LT(std::fabs(samples[length - 1]), 1e-3f) << what;
}

struct SetCase {
    int32_t id;
    const char* name;
    int32_t microphones;
    const char* lastMicrophone;
    int32_t auxiliary;
    float levelDb;
    int32_t rate;
    int32_t length;
    int32_t matchingId;
    float matching5; // the fifth-after-first value of the record tells the records apart
    float matching23;
};

const SetCase kSets[] = {
    {0, "AMERICAN 2X12", 7, "CON 54", 1, 0.0f, 96000, 4096, 2, 64.354f, 1.0f},
    {1, "BRITISH 2X12", 6, "DYN 441", 0, 0.0f, 96000, 4096, 5, 82.228f, 1.0f},
    {5, "BRITISH 2X12 VALVE", 6, "DYN 441", 0, 0.0f, 96000, 4096, 5, 82.228f, 1.0f},
    {2, "VINTAGE 4X12 V1", 8, "RIB 160", 2, 0.0f, 96000, 4096, 11, 112.3311f, 1.0f},
    {3, "VINTAGE 4X12 V2", 8, "DYN 40", 2, 0.0f, 96000, 4096, 11, 112.3311f, 1.0f},
    {4, "MODERN 4X12", 8, "DYN 40", 4, 0.0f, 96000, 4096, 16, 104.1204f, 2.0f},
    {10, "DAVIDIZA 4X12", 8, "149 V+", 5, 10.0f, 48000, 2048, 16, 120.2812f, 1.0f},
};

TEST(CabinetTables, RegisteringTwiceKeepsSevenSetsInOrder)
{
    registerCabinetModelLists();
    registerCabinetModelLists();
    const auto& sets = controlRoomCabinetSets();
    ASSERT_EQ(sets.size(), 7u);
    for (size_t i = 0; i < sets.size(); ++i)
        EXPECT_EQ(sets[i]->id, kSets[i].id);
    EXPECT_EQ(findControlRoomCabinetSet(6), nullptr);
    EXPECT_FALSE(registerControlRoomCabinetSet(sets[0]));
    EXPECT_FALSE(registerControlRoomCabinetSet(nullptr));
    EXPECT_EQ(matchedCabinetRecords().size(), 29u);
}

TEST(CabinetTables, SetRecordsHoldTheirData)
{
    registerCabinetModelLists();
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.name);
        const ControlRoomCabinetSet* set = findControlRoomCabinetSet(c.id);
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->name, c.name);
        EXPECT_EQ(set->microphoneCount, c.microphones);
        EXPECT_STREQ(set->microphoneNames[c.microphones - 1], c.lastMicrophone);
        EXPECT_EQ(set->auxiliary, c.auxiliary);
        EXPECT_EQ(set->levelDb, c.levelDb);
        EXPECT_EQ(set->sampleRate, c.rate);
        EXPECT_EQ(set->length, c.length);
        EXPECT_EQ(set->matchingId, c.matchingId);
        EXPECT_FLOAT_EQ(set->matchingRecord.values[5], c.matching5);
        EXPECT_FLOAT_EQ(set->matchingRecord.values[23], c.matching23);
        EXPECT_EQ(set->matchingRecord.values[2], -100000.0f);
        for (int32_t m = 0; m < ControlRoomCabinetSet::kMaxMicrophones; ++m) {
            if (m < c.microphones) {
                expectPlausibleResponse(set->impulseResponses[m], set->length, "microphone " + std::to_string(m));
            } else {
                EXPECT_EQ(set->impulseResponses[m], nullptr);
                EXPECT_STREQ(set->microphoneNames[m], "");
            }
        }
    }
    const ControlRoomCabinetSet* davidiza = findControlRoomCabinetSet(10);
    ASSERT_NE(davidiza, nullptr);
    EXPECT_EQ(davidiza->sampleRate, 48000);
    EXPECT_EQ(davidiza->length, 2048);
    EXPECT_EQ(davidiza->levelDb, 10.0f);
}

TEST(CabinetTables, VintageSetsShareFiveMicrophones)
{
    registerCabinetModelLists();
    const ControlRoomCabinetSet* v1 = findControlRoomCabinetSet(2);
    const ControlRoomCabinetSet* v2 = findControlRoomCabinetSet(3);
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    for (int32_t m : {0, 1, 4, 5, 6})
        EXPECT_EQ(v1->impulseResponses[m], v2->impulseResponses[m]) << m;
    for (int32_t m : {2, 3, 7})
        EXPECT_NE(v1->impulseResponses[m], v2->impulseResponses[m]) << m;
    // The two "DYN 57" of the second set are different recordings.
    EXPECT_STREQ(v2->microphoneNames[2], "DYN 57");
    EXPECT_NE(v2->impulseResponses[1], v2->impulseResponses[2]);
    // Other sets have responses of their own.
    std::set<const float*> distinct;
    for (const ControlRoomCabinetSet* set : controlRoomCabinetSets())
        distinct.insert(set->impulseResponses[0]);
    EXPECT_EQ(distinct.size(), 6u); // sets 2 and 3 share their first
}

TEST(CabinetTables, MatchedCabinetModels)
{
    registerCabinetModelLists();
    const int32_t order[] = {13, 14, 12, 25, 15, 24, 16, 17, 20, 22, 19, 21, 23, 18, 27,
                             28, 11, 0,  1,  2,  3,  4,  7,  9,  6,  8,  10, 5,  26};
    const auto& records = matchedCabinetRecords();
    ASSERT_EQ(records.size(), std::size(order));
    for (size_t i = 0; i < records.size(); ++i) {
        const MatchedCabinetRecord* r = records[i];
        EXPECT_EQ(r->id, order[i]);
        EXPECT_EQ(matchedCabinetDisplayNames.count(r->id), 1u) << r->id;
        expectPlausibleResponse(r->micA, r->length, "mic A of " + std::to_string(r->id));
        expectPlausibleResponse(r->micB, r->length, "mic B of " + std::to_string(r->id));
        EXPECT_NE(r->micA, r->micB);
        EXPECT_GE(r->matchingId, 0);
        EXPECT_LE(r->matchingId, 27);
    }
    EXPECT_EQ(matchedCabinetDisplayNames.size(), 29u);

    struct ModelCase {
        int32_t id;
        const char* name;
        int32_t rate;
        int32_t length;
        float levelDb;
        int32_t matchingId;
    };
    const ModelCase cases[] = {
        {26, "Davidiza", 48000, 2048, 0.0f, 15},     {11, "Ravo Vov (VT3)", 44100, 2048, 0.0f, 18},
        {24, "Jump", 96000, 4096, 0.0f, 12},         {25, "Cool Plex", 96000, 4096, 7.0f, 10},
        {28, "Vor Iraz+", 96000, 4096, -17.0f, 12}, {13, "Ultrasonic", 96000, 4096, 0.0f, 16},
    };
    for (const ModelCase& c : cases) {
        const MatchedCabinetRecord* r = findMatchedCabinetRecord(c.id);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(matchedCabinetDisplayNames.at(c.id), c.name);
        EXPECT_EQ(r->sampleRate, c.rate) << c.name;
        EXPECT_EQ(r->length, c.length) << c.name;
        EXPECT_EQ(r->levelDb, c.levelDb) << c.name;
        EXPECT_EQ(r->matchingId, c.matchingId) << c.name;
    }
    EXPECT_EQ(findMatchedCabinetRecord(500), nullptr);
    EXPECT_FALSE(hasMatchedCabinetRecord(500));
    EXPECT_TRUE(hasMatchedCabinetRecord(0));
    EXPECT_FALSE(registerMatchedCabinetRecord(records[0]));
}

} // namespace
