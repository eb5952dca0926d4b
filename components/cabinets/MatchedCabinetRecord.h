#pragma once
// The matched cabinet's models (two microphone responses each, named after the amplifier
// models) and the process-wide list of them. Registered once on the user-interface thread at
// start-up; read-only after, from any thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace OVN::DSP {

struct MatchedCabinetRecord {
    int32_t id;
    int32_t sampleRate;
    // Frames of each microphone response.
    int32_t length;
    const float* micA;
    const float* micB;
    float levelDb;
    // The cabinet id (0..27) whose matching record the amplifiers before the unit receive.
    int32_t matchingId;
};

// The 29 models in the order of the model menu (first = the default model).
const std::vector<MatchedCabinetRecord>& matchedCabinetModelTable();

// Appends the record unless one with its id is listed; answers whether it appended.
bool registerMatchedCabinetRecord(const MatchedCabinetRecord* record);
// The listed record with the id, or null.
const MatchedCabinetRecord* findMatchedCabinetRecord(int32_t id);
// The list in registration order.
const std::vector<const MatchedCabinetRecord*>& matchedCabinetRecords();
bool hasMatchedCabinetRecord(int32_t id);

// Display names of the models by id, for the panel.
extern const std::map<int32_t, std::string> matchedCabinetDisplayNames;

} // namespace OVN::DSP
