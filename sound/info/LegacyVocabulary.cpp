#include "sound/info/LegacyVocabulary.h"

namespace OVN::PM::PRS {

namespace {

LegacyVocabulary makeVocabulary()
{
    LegacyVocabulary v;
    v.instrumentCategories = {
        "Piano/Keys", "Organ", "Synth", "Guitar", "Plucked Strings", "Bass", "Drums",
        "Percussion", "Mallet Instruments", "Flute", "Reed Instruments", "Brass",
        "Bowed Strings", "Vocal", "Soundscapes", "Sound Effects", "Multitrack", "Other",
    };
    v.effectCategories = {
        "Delay", "Chorus", "Phaser/Flanger", "Reverb", "Filter/EQ", "Dynamics", "Enhancer",
        "Vocoder", "Distortion", "Resonator", "Lo-Fi", "Pitch Shift", "Gate/NR", "Panning",
        "Re-Sampler", "Amp Simulator", "Speaker Simulator", "Restoration", "Combination", "Other",
    };
    v.instrumentTypes = {
        "Acoustic", "Electric", "Analog", "Digital", "Synthetic", "Sample-based", "FM",
        "Additive", "Physical Model", "Solo/Single", "Ensemble/Kit", "Small", "Big", "Dry",
        "Processed", "Layered", "Sequence/Loop", "Surround", "Granular",
    };
    v.effectTypes = {
        "Tempo-synced", "Side-chain", "Gated", "Tuned/MIDI", "Envelope Follower", "Random",
        "LFO", "Step", "Impulse Response", "Overdriven", "Vintage", "Multi-band", "Selective",
        "Adaptive", "Channel strip", "Parallel", "Chain", "Stereo", "Mono", "Granular",
    };
    v.instrumentTimbres = {
        "High", "Low", "Distorted", "Clean", "Fat", "Thin", "Hard", "Soft", "Muted", "Detuned",
        "Dissonant", "Noisy", "Wooden", "Exotic", "Bright", "Dark", "Warm", "Cold", "Metallic",
    };
    v.effectTimbres = {
        "Long", "Short", "Fast", "Slow", "Intense", "Discreet", "Nasty/Evil", "Enhancing",
        "Coloring", "Neutral", "Alienating", "Clean-up", "Ambience", "Spacious", "Bright",
        "Dark", "Warm", "Cold", "Metallic",
    };
    v.instrumentArticulations = {
        "Slow Attack", "Decaying", "Sustained", "Long Release", "Percussive", "Long/Evolving",
        "Pulsating", "Echoing", "Pad", "Monophonic", "Chord", "Glide/Pitch Mod",
        "Sweep/Filter Mod", "Arpeggiated", "Tempo-synced", "Expressive", "Multiple",
        "Randomized", "Lead",
    };
    v.effectArticulations = {
        "Acoustic Piano", "Electric Piano", "Organ", "Pads/Strings", "Guitar", "Bass",
        "Drums/Percussion", "Brass/Woodwinds", "Vocal", "Sequences", "Loops", "Experimental",
        "Surround", "Mastering", "Lead",
    };
    v.genres = {
        "Avantgarde", "Orchestral/Classical", "Film Music", "Ambient/Electronica",
        "Drum&Bass/Breaks", "House", "Techno/Electro", "Industrial", "Dance/Trance",
        "HipHop/Downbeat", "Funk/Soul", "Reggae/Dub", "Latin/Afro-Cuban", "Rock", "Pop", "Jazz",
        "Folk/Country", "Ethnic/World",
    };
    return v;
}

} // namespace

const std::set<std::string>& LegacyVocabulary::set(LegacyCategory category, bool instrument) const
{
    switch (category) {
    case LegacyCategory::Instrument:
        return instrument ? instrumentCategories : effectCategories;
    case LegacyCategory::Type:
        return instrument ? instrumentTypes : effectTypes;
    case LegacyCategory::Timbre:
        return instrument ? instrumentTimbres : effectTimbres;
    case LegacyCategory::Articulation:
        return instrument ? instrumentArticulations : effectArticulations;
    case LegacyCategory::Genre:
        break;
    }
    return genres;
}

const LegacyVocabulary& legacyVocabulary()
{
    // Function-local static: filled exactly once, the first caller's thread doing the work
    // while any others wait.
    static const LegacyVocabulary vocabulary = makeVocabulary();
    return vocabulary;
}

void fillLegacyVocabulary()
{
    legacyVocabulary();
}

} // namespace OVN::PM::PRS
