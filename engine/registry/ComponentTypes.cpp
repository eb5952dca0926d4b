#include "engine/registry/ComponentTypes.h"

#include "engine/comp/PlaceholderComponent.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/registry/ExtraComponentsSwitch.h"

#include <map>
#include <memory>

namespace OVN::VLTR::DB {

namespace {

// Type ids are stored in racks and presets and must never change.
// "Amplifiers"
constexpr ComponentTypeEntry kAmplifiers[] = {
    {81000, "Ultrasonic", "Rizavevazaz", false},
    {16000, "Riraveroz", "ModernHighGain", false},
    {91000, "Hot Plex", "VintageStackHot", false},
    {92000, "Cool Plex", "VintageStackCold", false},
    {56000, "Lead 800", "Vude800", false},
    {101000, "Jump", "Dero800DE2", false},
    {34000, "Plex", "VintageStack", false},
    {80000, "Citrus", "VarovaRovir", false},
    {38000, "AC Box", "ChimeCombo", false},
    {62000, "Tweedman", "TweedBassCombo", false},
    {79000, "Zovev Ivoveva", "VorarOze", false},
    {30000, "Twang Reverb", "CleanCombo", false},
    {49000, "Vozu Zud", "DozoZuz", false},
    {87000, "Zeze Verov", "ReduDari", false},
    {54000, "Ravo Vov", "BassStack", false},
    {122000, "Vor Iraz+", "HotRodLead", false},
    {134000, "Vad 51", "ModernLeadStack", false},
    {96000, "Embercrag", "ModernHighGainDrop", false},
    {152000, "Rovaviz", "Rovaviz", false},
    {150000, "Daro Zezeviz", "DevoZivarev", false},
    {151000, "Rezi Duzodiza", "Doduvuvi", false},
    {162000, "Vadi Darire", "ZazaZadovo", false},
    {163000, "Virez Aved 100", "VodivEver100", false},
    {176000, "RA Rur EZ", "ZUDodEZ", false},
    {172000, "Reverb Delight", "CleanComboDeluxe", false},
    {177000, "Bass Rage", "BassRage", false},
    {300000, "Vadi Darire Deprecated", "ZazaZadovoDeprecated", true},
};

// "Cabinets"
constexpr ComponentTypeEntry kCabinets[] = {
    {100000, "Control Room", "ControlRoom", false},
    {88000, "Matched Cabinet", "OriginalCabinet", false},
    {119000, "Dererir Avor Odi", "ControlRoomCustom8", false},
    {156000, "Matched Cabinet Pro", "MatchedCabinetPro", false},
    {168000, "Cabinet IR Loader", "CabinetIRLoader", false},
};

// "Delay & Echo"
constexpr ComponentTypeEntry kDelays[] = {
    {107000, "Spinvane Delay", "Spinvane3Delay", false},
    {98000, "Zeve Vadur", "DualDelay", false},
    {82000, "Voriv Ido", "RozorAde", false},
    {36000, "VazodaZavov", "VazodaZavovic", false},
    {23000, "Quad Delay", "QZ7Delay", false},
    {78000, "Tape Echo", "SpaceTape", false},
    {158000, "Mirrorlag VT", "MirrorlagVT", false},
};

// "Distortion"
constexpr ComponentTypeEntry kDistortions[] = {
    {42000, "Cat", "Cat", false},
    {15000, "Zuduzara", "Zuduzara", false},
    {17000, "Distortion", "Distortion", false},
    {43000, "Big Fuzz", "DuzUzevOvu", false},
    {41000, "Fuzz", "VazuRud", false},
    {84000, "Vazedidozara", "VazediDozara", false},
    {46000, "ZaDivo", "ZaDivo", false},
    {44000, "Demon", "Demon", false},
    {45000, "DeredEdo", "PreampDriveBox", false},
    {40000, "Treble Booster", "TrebleBooster", false},
    {65000, "Gain Booster", "GainBooster", false},
    {111000, "Durizavuze Drive", "DurizavuzeDrive", false},
    {112000, "Digital LoFi", "LoFiHand", false},
    {145000, "Crunchet", "Crunchet", false},
    {146000, "Grimble", "Grimble", false},
    {166000, "Red Fuzz", "RedFuzz", false},
    {173000, "Kolor", "Kolor", false},
    {165000, "Chainsaw", "Chainsaw", false},
    {167000, "Zuduzara Deluxe", "ZuduzaraDeluxe", false},
    {170000, "Daz Stomp", "Surveyor", false},
    {174000, "Zarizir Adev", "RururerUvoz", false},
    {169000, "Red Fuzz Deprecated", "RedFuzzDeprecated", true},
};

// "Dynamics"
constexpr ComponentTypeEntry kDynamics[] = {
    {14000, "Volume Pedal", "VolumePedal", false},
    {18000, "Limiter", "Limiter", false},
    {19000, "Noise Gate", "NoiseGate", false},
    {67000, "Noise Reduction", "NoiseReduction", false},
    {48000, "Stomp Compressor", "CompPedal", false},
    {24000, "Tube Compressor", "TubeCompressor", false},
    {131000, "Fast Comp", "FBCompLite", false},
    {120000, "Punchwarden", "TransientShaper", false},
    {123000, "Korvane Fet", "FetCompressor", false},
    {124000, "Korvane Opto", "OptoCompressor", false},
    {125000, "Korvane Meter", "VuCompressor", false},
    {130000, "Firmon Buscomp", "ConsoleBusComp", false},
    {133000, "Firmon Dynamics", "ConsoleDynamics", false},
    {159000, "Tubeforge", "Tubeforge", false},
    {160000, "Tubeforge GT", "TubeforgeGT", false},
    {178000, "Maximizer", "AurelleMaximizer", false},
};

// "EQ"
constexpr ComponentTypeEntry kEqualizers[] = {
    {25000, "EQ Shelving", "EQ_Shelf", false},
    {26000, "EQ Parametric", "EQ_Param", false},
    {32000, "EQ Graphic", "EQ_Graphic", false},
    {86000, "Custom EQ", "ToneEQ", false},
    {121000, "Firmon EQ", "ConsoleEQ", false},
};

// "Filters"
constexpr ComponentTypeEntry kFilters[] = {
    {110000, "Peak Filter", "PeakFilter", false},
    {116000, "Formant Filter", "FormantFilter", false},
    {64000, "Pro-Filter", "RedIduzid", false},
    {47000, "AutoFilter", "AutoFilter", false},
    {21000, "Wahwah", "Wah", false},
    {71000, "Vaz Izi", "ClassicWah", false},
    {72000, "Rire Rar", "VintageWah", false},
    {22000, "Talk Wah", "TalkWah", false},
    {129000, "Filterbank", "FilterBank", false},
    {149000, "Driver", "Driver", false},
    {161000, "Zirada-Filter", "ZiradaFilter", false},
};

// "Modifier"
constexpr ComponentTypeEntry kModifiers[] = {
    {59000, "LFO", "LFO", false},
    {57000, "Envelope", "MultiStepEnvelope", false},
    {61000, "Step Sequencer", "StepSequencer", false},
    {68000, "Analog Sequencer", "StepSequencer2", false},
    {58000, "Input Level", "AmpFollower", false},
};

// "Modulation"
constexpr ComponentTypeEntry kModulationEffects[] = {
    {28000, "Flanger", "StudioFlanger", false},
    {29000, "Ensemble", "Ensemble", false},
    {74000, "Rodazovo Zuro", "RodevevuDaze", false},
    {75000, "Dovidu Rede", "VintagePhaser", false},
    {20000, "Vodizu Ravedi", "PhaserBT", false},
    {31000, "Rotator", "Rotator", false},
    {13000, "Tremolo", "Tremolo", false},
    {132000, "Stereo Tune", "StereoTouch", false},
    {142000, "Tidelace", "Tidelace", false},
    {143000, "Glintor", "Glintor", false},
    {144000, "Swirlon", "Swirlon", false},
    {147000, "Warpit", "Warpit", false},
    {164000, "Vintage Vibrato", "VintageVibrato", false},
    {171000, "Tape Wobble", "TapeWobble", false},
};

// "Pitch"
constexpr ComponentTypeEntry kPitchEffects[] = {
    {35000, "Vozuvev", "Vozuvev", false},
    {37000, "Pitch Pedal", "PitchPedal", false},
    {103000, "Transpose Stretch", "Transpose", false},
    {76000, "Harmonic Synthesizer", "PicoSynth", false},
    {128000, "Belltine", "Belltine", false},
};

// "Reverb"
constexpr ComponentTypeEntry kReverbs[] = {
    {106000, "Spinvane Reverb", "Spinvane3Reverb", false},
    {27000, "Spring Reverb", "SpringReverb", false},
    {33000, "Studio Reverb", "StudioReverb", false},
    {95000, "Vivoviza", "FDN28Reverb", false},
    {97000, "RirUroz", "RirUroz", false},
    {126000, "Little Gleamor", "GleamorStomp", false},
    {127000, "Zudized Arad", "MetalVerb", false},
    {148000, "Halvane", "Halvane", false},
    {118000, "Gleamor", "ConvReverb", false},
    {154000, "Ellmere Room", "DigitalRoomReverb", false},
    {155000, "Ellmere Hall", "DigitalHallReverb", false},
    {157000, "Mirrorlag Shimmer", "MirrorlagShimmer", false},
};

// "Special FX"
constexpr ComponentTypeEntry kSpecialEffects[] = {
    {108000, "Ringmod", "RingModHand", false},
    {109000, "Reverse Grain", "ReverseGrains", false},
    {114000, "Dedir", "Dedir", false},
    {115000, "Repetra", "Repetra2", false},
    {117000, "Beat Slicer", "ZeriZadedaR", false},
    {94000, "Grain Delay", "GrainDelay", false},
    {85000, "Ring Modulator", "RingModulator", false},
    {175000, "Noise Machine", "NoiseMachine", false},
    {301000, "LoFiNoise", "LoFiNoise", true},
};

// "Tools"
constexpr ComponentTypeEntry kTools[] = {
    {53000, "Dedi Zozozez Odo", "LoopStation", false},
    {7000, "Split", "SplitA", false},
    {138000, "SplitMS", "SplitMSA", false},
    {50000, "CrossOver", "CrossOverA", false},
    {90000, "Container", "Combinator", false},
};

// "Legacy"
constexpr ComponentTypeEntry kLegacyComponents[] = {
    {11000, "Cabinets & Mics", "CabinetHead", false},
};

// "Hidden"
constexpr ComponentTypeEntry kHiddenComponents[] = {
    {100, "Rack", "InOutProcessorComp", false},
    {10000, "CabPanel", "Cabinet", false},
    {2000, "Audio In", "AudioInComponent", false},
    {4000, "Tuner", "TunerComponent", false},
    {6000, "Stompvane", "OVNRemotePanel", false},
    {63000, "Stompvane 2", "Stompvane2", false},
    {83000, "Stompvane 3", "Stompvane3", false},
    {89000, "SV", "StompvaneManager", false},
    {8000, "Split B", "SplitB", false},
    {9000, "Split Mix", "SplitMix", false},
    {139000, "SplitMS B", "SplitMSB", false},
    {140000, "SplitMS Mix", "SplitMSMix", false},
    {12000, "Metronome", "Metronom", false},
    {51000, "CrossOver B", "CrossOverB", false},
    {52000, "CrossOver Mix", "CrossOverMix", false},
    {55000, "Preset Volume", "PresetVolumeComponent", false},
    {141000, "Sidechain Input", "SidechainInputComponent", false},
    {66000, "AmpAnalyser", "AmpAnalyser", false},
    {69000, "TapeDeck 1", "TapeDeck1", false},
    {70000, "TapeDeck 2", "TapeDeck2", false},
    {99000, "Global FX", "GlobalFx", false},
    {153000, "Macros", "Macros", false},
};

constexpr ComponentCategory kCategories[] = {
    {"Amplifiers", kAmplifiers},
    {"Cabinets", kCabinets},
    {"Delay & Echo", kDelays},
    {"Distortion", kDistortions},
    {"Dynamics", kDynamics},
    {"EQ", kEqualizers},
    {"Filters", kFilters},
    {"Modifier", kModifiers},
    {"Modulation", kModulationEffects},
    {"Pitch", kPitchEffects},
    {"Reverb", kReverbs},
    {"Special FX", kSpecialEffects},
    {"Tools", kTools},
    {"Legacy", kLegacyComponents},
    {"Hidden", kHiddenComponents},
};

std::map<int32_t, ComponentFactory>& factories()
{
    static std::map<int32_t, ComponentFactory> table;
    return table;
}

// The entry of a type whose class installed a factory.
class FactoryDescriptor : public COMP::ComponentDescriptor {
public:
    FactoryDescriptor(std::string name, int32_t typeId, std::string category, ComponentFactory factory)
        : ComponentDescriptor(std::move(name), typeId, std::move(category)), m_factory(factory)
    {
    }
    COMP::Component* create() const override { return m_factory(); }

private:
    ComponentFactory m_factory;
};

void registerCategory(ComponentsDatabase& database, size_t index)
{
    const ComponentCategory& category = kCategories[index];
    for (const ComponentTypeEntry& entry : category.entries) {
        if (entry.unreleased && !OVN::VLTR::APP::isExtraComponentsSwitchOn())
            continue;
        auto it = factories().find(entry.typeId);
        std::unique_ptr<COMP::ComponentDescriptor> descriptor;
        if (it != factories().end())
            descriptor = std::make_unique<FactoryDescriptor>(entry.displayName, entry.typeId, category.key, it->second);
        else
            descriptor = std::make_unique<COMP::PlaceholderDescriptor>(entry.displayName, entry.typeId, category.key);
        database.registerDescriptor(descriptor.release());
    }
}

} // namespace

std::span<const ComponentCategory> componentCategories()
{
    return kCategories;
}

const ComponentTypeEntry* findComponentType(int32_t typeId)
{
    for (const ComponentCategory& category : kCategories)
        for (const ComponentTypeEntry& entry : category.entries)
            if (entry.typeId == typeId)
                return &entry;
    return nullptr;
}

void setComponentFactory(int32_t typeId, ComponentFactory factory)
{
    if (factory)
        factories()[typeId] = factory;
    else
        factories().erase(typeId);
}

void registerAmplifiers(ComponentsDatabase& database)
{
    registerCategory(database, 0);
}

void registerCabinets(ComponentsDatabase& database)
{
    registerCategory(database, 1);
}

void registerDelays(ComponentsDatabase& database)
{
    registerCategory(database, 2);
}

void registerDistortions(ComponentsDatabase& database)
{
    registerCategory(database, 3);
}

void registerDynamics(ComponentsDatabase& database)
{
    registerCategory(database, 4);
}

void registerEqualizers(ComponentsDatabase& database)
{
    registerCategory(database, 5);
}

void registerFilters(ComponentsDatabase& database)
{
    registerCategory(database, 6);
}

void registerModifiers(ComponentsDatabase& database)
{
    registerCategory(database, 7);
}

void registerModulationEffects(ComponentsDatabase& database)
{
    registerCategory(database, 8);
}

void registerPitchEffects(ComponentsDatabase& database)
{
    registerCategory(database, 9);
}

void registerReverbs(ComponentsDatabase& database)
{
    registerCategory(database, 10);
}

void registerSpecialEffects(ComponentsDatabase& database)
{
    registerCategory(database, 11);
}

void registerTools(ComponentsDatabase& database)
{
    registerCategory(database, 12);
}

void registerLegacyComponents(ComponentsDatabase& database)
{
    registerCategory(database, 13);
}

void registerHiddenComponents(ComponentsDatabase& database)
{
    registerCategory(database, 14);
}

void registerComponentTypeTable(ComponentsDatabase& database)
{
    registerAmplifiers(database);
    registerCabinets(database);
    registerDelays(database);
    registerDistortions(database);
    registerDynamics(database);
    registerEqualizers(database);
    registerFilters(database);
    registerModifiers(database);
    registerModulationEffects(database);
    registerPitchEffects(database);
    registerReverbs(database);
    registerSpecialEffects(database);
    registerTools(database);
    registerLegacyComponents(database);
    registerHiddenComponents(database);
}

} // namespace OVN::VLTR::DB
