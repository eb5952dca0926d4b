#include "app/FileKinds.h"

#include "platform/FileFilter.h"
#include "platform/FileType.h"
#include "platform/FileTypeRegistry.h"

#include <array>
#include <cstdint>
#include <string>

namespace OVN::VLTR::APP {

namespace {

using OVN::GP::FileFilter;
using OVN::GP::FileType;

constexpr int32_t code(const char (&characters)[5]) {
    return int32_t(uint32_t(uint8_t(characters[0])) << 24 | uint32_t(uint8_t(characters[1])) << 16 |
                   uint32_t(uint8_t(characters[2])) << 8 | uint32_t(uint8_t(characters[3])));
}

struct Kind {
    const char* singular;
    const char* plural;
    const char* extension;
    int32_t typeCode;
};

// Kinds 1-18 in registration order; kind 5's names are made from the product name.
constexpr std::array<Kind, 18> kKinds = {{
    {"abstract event layer scheme", "abstract event layer scheme", "shm", code("Ashm")},
    {"MP3 Audio", "MP3 Audio", "mp3", code("aMP3")},
    {"OGG Vorbis", "OGG Vorbis", "ogg", code("aOGV")},
    {"Diza Zuveroz File", "Diza Zuveroz File", "ls", code("aLsF")},
    {nullptr, nullptr, "vtz", code("aVTZ")},
    {"Local presets database", "Local presets database", "lpd", code("aLPD")},
    {"vtqc component preset", "vtqc component preset", "vtqc", code("VTQC")},
    {"Fixed components file", "Fixed components file", "fcf", code("aFcF")},
    {"Preset Bank File", "Preset Bank File", "bnk", code("aBnk")},
    {"Preset Banks Order File", "Preset Banks Order File", "pm", code("apmo")},
    {"Last Edit Buffer File", "Last Edit Buffer File", "tle", code("aTlE")},
    {"Component Info Descriptions", "Component Info Descriptions", "cid", code("aCiD")},
    {"Installation Time Stamp", "Installation Time Stamp", "imp", code("atMp")},
    {"Raw Data", "Raw Data", "raw", code("aRaw")},
    {"Temp Data", "Temp Data", "tmp", code("aTmP")},
    {"Vellatone IR File", "VTIR File", "vtir", code("vtir")},
    {"Space Designer IR File", "SDIR File", "sdir", code("sdir")},
    {"vtqr rack preset", "vtqr rack preset", "vtqr", code("VTQR")},
}};
constexpr const char* kProductName = "Vellatone 7";

std::array<FileType*, 18> g_kinds{};
FileFilter* g_rackPresets = nullptr;
FileFilter* g_componentPresets = nullptr;
FileFilter* g_audioFiles = nullptr;
FileFilter* g_impulseResponses = nullptr;
FileFilter* g_cabinetIRLoader = nullptr;
FileFilter* g_bankFiles = nullptr;
OVN::GP::FileTypeRegistry::Scope g_scope;

FileType*& kind(int number) { return g_kinds[size_t(number - 1)]; }

FileFilter* group(const char* singular, const char* plural, std::initializer_list<FileType*> members) {
    FileFilter* filter = FileFilter::registerFilter(singular, plural);
    for (FileType* member : members)
        FileFilter::addType(member, filter);
    return filter;
}

} // namespace

void registerFileKinds() {
    g_scope = OVN::GP::FileTypeRegistry::beginScope();
    for (size_t i = 0; i < kKinds.size(); ++i) {
        const Kind& k = kKinds[i];
        if (k.singular == nullptr) {
            const std::string backup = std::string(kProductName) + " Backup";
            g_kinds[i] = FileType::registerType(backup, backup, k.extension, &k.typeCode);
        } else {
            g_kinds[i] = FileType::registerType(k.singular, k.plural, k.extension, &k.typeCode);
        }
    }
    FileType* aiff = FileType::builtIn(FileType::kAiffSlot);
    FileType* wav = FileType::builtIn(FileType::kWavSlot);
    g_rackPresets = group("Rack Presets", "Rack Presets", {kind(18)});
    g_componentPresets = group("Component Presets", "Component Presets", {kind(6), kind(7)});
    g_audioFiles = group("Audio File", "Audio Files", {kind(2), aiff, wav, kind(3)});
    g_impulseResponses = group("Impulse Response", "Impulse Responses", {aiff, wav, kind(16), kind(17)});
    g_cabinetIRLoader = group("Cabinet IR Loader Impulse Response", "Impulse Responses", {aiff, wav});
    g_bankFiles = group("Bank File", "Bank Files", {kind(9), kind(10)});
    OVN::GP::FileTypeRegistry::keepScope(g_scope);
}

void unregisterFileKinds() { OVN::GP::FileTypeRegistry::revertScope(g_scope); }

FileType** rackPresetFileType() { return &kind(18); }
FileType** mp3FileType() { return &kind(2); }
FileType** loopFileType() { return &kind(4); }
FileFilter** rackPresetsFileGroup() { return &g_rackPresets; }
FileFilter** componentPresetsFileGroup() { return &g_componentPresets; }
FileFilter** audioFileGroup() { return &g_audioFiles; }
FileFilter** impulseResponseFileGroup() { return &g_impulseResponses; }
FileFilter** cabinetIRLoaderFileGroup() { return &g_cabinetIRLoader; }
FileFilter** bankFileGroup() { return &g_bankFiles; }

} // namespace OVN::VLTR::APP
