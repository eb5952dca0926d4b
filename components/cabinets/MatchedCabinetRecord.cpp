#include "components/cabinets/MatchedCabinetRecord.h"

#include "components/cabinets/CabinetResponseData.h"

namespace OVN::DSP {

namespace {

struct ModelDefinition {
    int32_t id;
    int32_t sampleRate;
    int32_t length;
    float levelDb;
    int32_t matchingId;
};

// The model menu's order.
constexpr ModelDefinition kModels[] = {
    {13, 96000, 4096, 0.0f, 16},   {14, 96000, 4096, 0.0f, 15},  {12, 96000, 4096, 0.0f, 10},
    {25, 96000, 4096, 7.0f, 10},   {15, 96000, 4096, -5.0f, 12}, {24, 96000, 4096, 0.0f, 12},
    {16, 96000, 4096, 0.0f, 10},   {17, 96000, 4096, 0.0f, 11},  {20, 96000, 4096, 5.0f, 2},
    {22, 96000, 4096, 0.0f, 9},    {19, 96000, 4096, -2.0f, 0},  {21, 96000, 4096, -3.0f, 4},
    {23, 96000, 4096, -6.0f, 8},   {18, 96000, 4096, 0.0f, 14},  {27, 96000, 4096, -15.0f, 12},
    {28, 96000, 4096, -17.0f, 12}, {11, 44100, 2048, 0.0f, 18},  {0, 44100, 2048, 0.0f, 16},
    {1, 44100, 2048, 0.0f, 15},    {2, 44100, 2048, -5.0f, 12},  {3, 44100, 2048, 0.0f, 10},
    {4, 44100, 2048, 0.0f, 11},    {7, 44100, 2048, 5.0f, 2},    {9, 44100, 2048, 0.0f, 9},
    {6, 44100, 2048, -2.0f, 0},    {8, 44100, 2048, -3.0f, 4},   {10, 44100, 2048, -6.0f, 8},
    {5, 44100, 2048, 0.0f, 14},    {26, 48000, 2048, 0.0f, 15},
};

std::vector<const MatchedCabinetRecord*>& recordList()
{
    static std::vector<const MatchedCabinetRecord*> list;
    return list;
}

} // namespace

const std::map<int32_t, std::string> matchedCabinetDisplayNames = {
    {13, "Ultrasonic"},
    {14, "Riraveroz"},
    {12, "Hot Plex"},
    {25, "Cool Plex"},
    {15, "Lead 800"},
    {24, "Jump"},
    {16, "Plex"},
    {17, "Citrus"},
    {20, "AC Box"},
    {22, "Tweedman"},
    {19, "Zovev Ivoveva"},
    {21, "Twang Reverb"},
    {23, "Vozu Zud"},
    {18, "Zeze Verov"},
    {27, "Vad 51"},
    {28, "Vor Iraz+"},
    {11, "Ravo Vov (VT3)"},
    {0, "Ultrasonic (VT3)"},
    {1, "Riraveroz (VT3)"},
    {2, "Lead 800 (VT3)"},
    {3, "Plex (VT3)"},
    {4, "Citrus (VT3)"},
    {7, "AC Box (VT3)"},
    {9, "Tweedman (VT3)"},
    {6, "Zovev Ivoveva (VT3)"},
    {8, "Twang Reverb (VT3)"},
    {10, "Vozu Zud (VT3)"},
    {5, "Zeze Verov (VT3)"},
    {26, "Davidiza"},
};

const std::vector<MatchedCabinetRecord>& matchedCabinetModelTable()
{
    static const std::vector<MatchedCabinetRecord> table = [] {
        std::vector<MatchedCabinetRecord> out;
        out.reserve(std::size(kModels));
        for (const ModelDefinition& d : kModels) {
            out.push_back({d.id, d.sampleRate, d.length, matchedCabinetResponse(d.id, 0, d.length),
                           matchedCabinetResponse(d.id, 1, d.length), d.levelDb, d.matchingId});
        }
        return out;
    }();
    return table;
}

bool registerMatchedCabinetRecord(const MatchedCabinetRecord* record)
{
    if (record == nullptr || hasMatchedCabinetRecord(record->id))
        return false;
    recordList().push_back(record);
    return true;
}

const MatchedCabinetRecord* findMatchedCabinetRecord(int32_t id)
{
    for (const MatchedCabinetRecord* record : recordList()) {
        if (record->id == id)
            return record;
    }
    return nullptr;
}

const std::vector<const MatchedCabinetRecord*>& matchedCabinetRecords()
{
    return recordList();
}

bool hasMatchedCabinetRecord(int32_t id)
{
    return findMatchedCabinetRecord(id) != nullptr;
}

} // namespace OVN::DSP
