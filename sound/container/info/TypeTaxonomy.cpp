#include "sound/container/info/TypeTaxonomy.h"

#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace OVN::SOUND {

namespace {

struct TypeRow {
    const char* type;
    std::vector<const char*> subtypes;
};

const TypeRow kInstrumentTypes[] = {
    {"Bass", {"Analog Bass", "Bass Line", "Digital Bass", "Distorted Bass", "Fingered Bass", "Fretless Bass", "Picked Bass", "Slapped Bass", "Sub Bass", "Upright Bass"}},
    {"Bowed Strings", {"Cello", "Double Bass", "String Ensemble", "Synth Strings", "Viola", "Violin"}},
    {"Brass", {"Brass Ensemble", "French Horn", "Synthetic Brass", "Trombone", "Trumpet", "Tuba"}},
    {"Drums", {"Acoustic Drum Kit", "Analog Drum Kit", "Closed Hihat", "Cymbal", "Digital Drum Kit", "Drum Pattern", "Kick Drum", "Open Hihat", "Ride", "Sliced Drum Loop", "Snare Drum", "Tom"}},
    {"Flute", {"Airy Flute", "Concert Flute", "Didgeridoo", "Pan Pipe", "Synthetic Flute", "Whistle"}},
    {"Guitar", {"Acoustic Guitar", "Classical Guitar", "Clean E-Guitar", "Digital Guitar", "Distorted E-Guitar", "Jazz Guitar"}},
    {"Mallet Instruments", {"Bell", "Celesta", "Chime", "Glockenspiel", "Gong", "Marimba", "Other Mallet", "Vibraphone", "Xylophone"}},
    {"Multitrack", {"Ambient/Electronica", "Avantgarde", "Dance/Trance", "Drum&Bass/Breaks", "Ethnic/World", "Film Music", "Folk/Country", "Funk/Soul", "HipHop/Downbeat", "House", "Industrial", "Jazz", "Latin/Afro-Cuban", "Orchestral/Classical", "Pop", "Reggae/Dub", "Rock", "Techno/Electro"}},
    {"Organ", {"Accordion", "Digital Organ", "Electric Organ", "Other Organ", "Pipe Organ", "Reed Organ"}},
    {"Percussion", {"Acoustic Perc Kit", "Bongo", "Clap", "Conga", "Cowbell", "Other Percussion", "Percussion Loop", "Shaker", "Small Metal", "Synthetic Perc Kit", "Timpani", "Wooden"}},
    {"Piano/Keys", {"Clavinet", "Digital Piano", "Electric Piano", "Grand Piano", "Harpsichord", "Other Piano/Keys", "Upright Piano"}},
    {"Plucked Strings", {"Banjo", "Harp", "Koto", "Mandolin", "Other Plucked Strings", "Sitar"}},
    {"Reed Instruments", {"Bag Pipe", "Bassoon", "Clarinet", "Harmonica", "Melodica", "Oboe", "Saxophone", "Wind Ensemble"}},
    {"Sound Effects", {"Big & Bad", "Machines", "Metal", "Nature", "Noise", "Other FX", "Shots", "Vinyl", "Water"}},
    {"Soundscapes", {"Ambivalent", "Destructive", "Gloomy", "Heavenly", "Hypnotizing", "Insanity", "Peaceful", "Wind & Noise"}},
    {"Synth Lead", {"Classic Mono Lead", "Classic Poly Lead", "Dirty Lead", "Huge Lead", "Other Lead", "Soft Lead", "Sync Lead", "Vox Lead"}},
    {"Synth Misc", {"Classic Synth", "FX Synth", "Melodic Sequences", "Other Sequences", "Percussive Synth", "Stabs & Hits", "Sweeps & Swells"}},
    {"Synth Pad", {"Airy Pad", "Basic Pad", "Bright Pad", "Chime Pad", "Chord Pad", "Deep Pad", "Dirty Pad", "Evolving Pad", "Layered Pad", "Other Pad"}},
    {"Vocal", {"Female Choir", "Male Choir", "Mixed Choir", "Solo Voice", "Synth Choir", "Vocoded"}},
};
const char* const kInstrumentModes[] = {
    "Additive", "Arpeggiated", "Chord", "Dry",
    "FM", "Glide/Pitch Mod", "Granular", "Long Release",
    "Long/Evolving", "Monophonic", "Percussive", "Physical Model",
    "Processed", "Sample-based", "Sequence/Loop", "Slow Attack",
    "Surround", "Synthetic", "Tempo-synced",
};

const TypeRow kEffectTypes[] = {
    {"Amp Simulator", {}},
    {"Chorus", {"Ensemble", "Multi Stage Chorus", "Rotary", "Single Stage Chorus"}},
    {"Combination", {"Channelstrip Parallel", "Channelstrip Serial"}},
    {"Delay", {"Modulated/FX Delay", "Mono Delay", "Multi Tap Delay", "Single Tap Delay", "Space Echo", "Spectral Delay"}},
    {"Distortion", {"Clipper", "Distorted", "Feedback", "Frequency Modulation", "Overdrive", "Tape Saturation", "Tube Saturation", "Waveshaper"}},
    {"Dynamics", {"Amplitude Modulation", "Expander", "Limiter", "Multi Band Compressor", "Single Band Compressor", "Transient Shaper", "Tremolo"}},
    {"Enhancer", {}},
    {"Filter/EQ", {"Auto Filter", "Bandpass Filter", "Comb Filter", "Filterbank", "Graphic EQ", "Highpass Filter", "Lowpass Filter", "Notch Filter", "Parametric EQ", "Spectral Filter", "Wah Wah"}},
    {"Gate/NR", {"Denoiser", "Gate", "Noise Gate"}},
    {"Lo-Fi", {"Bit Reduction", "Downsampling"}},
    {"Panning", {"Panning Rotator", "Stereo Enhancer", "Stereo Maker"}},
    {"Phaser/Flanger", {"Discreet Flanger", "Jet Flanger", "Multi Stage Phaser", "Single Stage Phaser"}},
    {"Pitch Shift", {"Autotuner", "Doubler", "Formant Shifter", "Frequency Shifter", "Granular Shifter", "Octaver", "Pitch Shifter", "Ring Modulator", "Vibrato"}},
    {"Re-Sampler", {}},
    {"Resonator", {}},
    {"Restoration", {"Click Remover", "Crackle Remover", "De-Esser"}},
    {"Reverb", {"Convolution Reverb", "Halls", "Modulated/FX Reverb", "Plates", "Post Production Reverb", "Rooms", "Spring Reverb"}},
    {"Speaker Simulator", {}},
    {"Vocoder", {}},
};
const char* const kEffectModes[] = {
    "Adaptive", "Chain", "Channel strip", "Envelope Follower",
    "Gated", "Granular", "Impulse Response", "LFO",
    "Mono", "Multi-band", "Overdriven", "Parallel",
    "Random", "Selective", "Side-chain", "Step",
    "Stereo", "Tempo-synced", "Tuned/MIDI", "Vintage",
};

using Sets = std::map<std::string, std::set<std::string>>;

Sets buildKind(const TypeRow* types, size_t typeCount, const char* const* modes, size_t modeCount)
{
    Sets sets;
    std::set<std::string>& typeSet = sets["Type"];
    for (size_t i = 0; i < typeCount; ++i)
        typeSet.insert(types[i].type);
    for (size_t i = 0; i < typeCount; ++i)
        if (types[i].subtypes.size() != 0)
            sets[types[i].type].insert(types[i].subtypes.begin(), types[i].subtypes.end());
    // The union of every type's subtypes; types without subtypes get an empty entry.
    std::set<std::string> subtypes;
    for (const std::string& type : sets["Type"]) {
        const std::set<std::string>& own = sets[type];
        subtypes.insert(own.begin(), own.end());
    }
    sets["SubType"] = std::move(subtypes);
    sets["Mode"].insert(modes, modes + modeCount);
    return sets;
}

const Sets& tables(uint32_t kind)
{
    // Function-local statics: built once, before any lookup reads them, on every thread.
    static const Sets instruments =
        buildKind(kInstrumentTypes, std::size(kInstrumentTypes), kInstrumentModes, std::size(kInstrumentModes));
    static const Sets effects =
        buildKind(kEffectTypes, std::size(kEffectTypes), kEffectModes, std::size(kEffectModes));
    return kind == TypeTaxonomy::kInstruments ? instruments : effects;
}

} // namespace

bool TypeTaxonomy::contains(uint32_t kind, const std::string& key, const std::string& text)
{
    if (kind != kInstruments && kind != kEffects)
        return false;
    const Sets& sets = tables(kind);
    const auto found = sets.find(key);
    return found != sets.end() && found->second.count(text) != 0;
}

bool TypeTaxonomy::findTypeOfSubType(uint32_t flags, const std::string& subtype, std::string& type)
{
    for (uint32_t kind : {uint32_t(kInstruments), uint32_t(kEffects)}) {
        if ((flags & kind) == 0)
            continue;
        for (const auto& [key, set] : tables(kind)) {
            if (key == "Type" || key == "SubType" || key == "Mode" || set.empty())
                continue;
            if (set.count(subtype) != 0) {
                type = key;
                return true;
            }
        }
    }
    return false;
}

uint32_t TypeTaxonomy::firstKind(uint32_t flags)
{
    if (flags & kInstruments)
        return kInstruments;
    if (flags & kEffects)
        return kEffects;
    return 0;
}

} // namespace OVN::SOUND
