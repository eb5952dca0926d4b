#pragma once
// Controller events as the instrument hands them to the control databases: a host automation
// value for a slot, a MIDI message, or a foot controller's switch or pedal. Plain values,
// copied as bytes through the instrument's event queue between any thread and the audio
// thread; none owns memory.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace OVN::VLTR::AUDIO {

class Event {
public:
    // Source kinds (first byte of the fingerprint).
    static constexpr uint8_t kSourceMidi = 1;
    static constexpr uint8_t kSourceAutomation = 4;
    static constexpr uint8_t kSourceStompvane1 = 22;
    static constexpr uint8_t kSourceStompvane2 = 24;
    static constexpr uint8_t kSourceStompvane3 = 25;
    // Event type of MIDI events.
    static constexpr int32_t kTypeMidi = 1;

    // Source kind, subtype, number and channel: what a controller assignment matches.
    struct Fingerprint {
        uint8_t source = 0;
        uint8_t subtype = 0;
        uint8_t number = 0;
        uint8_t channel = 0;
    };

    Fingerprint fingerprint() const { return m_fingerprint; }
    uint8_t kind() const { return m_fingerprint.source; }
    int32_t eventType() const { return m_fingerprint.source == kSourceMidi ? kTypeMidi : m_fingerprint.source; }
    bool isValid() const { return m_fingerprint.source != 0; }
    // 0..1.
    float value() const { return m_value; }
    // Switch events (note on / off, foot switches) as opposed to continuous controls.
    bool isSwitch() const { return m_switch; }
    // MIDI: 0x20 in the top byte, then status, data 1, data 2.
    uint32_t packedWord() const { return m_word; }
    uint8_t status() const { return uint8_t(m_word >> 16); }
    uint8_t data1() const { return uint8_t((m_word >> 8) & 0x7F); }
    uint8_t data2() const { return uint8_t(m_word & 0x7F); }
    // Automation: the host slot.
    int32_t slot() const { return m_slot; }

protected:
    Fingerprint m_fingerprint;
    float m_value = 0.0f;
    bool m_switch = false;
    uint32_t m_word = 0;
    int32_t m_slot = -1;
};

// A host automation value for one of the host slots.
class ABAutomationEvent : public Event {
public:
    ABAutomationEvent(int32_t slot, float value)
    {
        m_fingerprint.source = kSourceAutomation;
        m_fingerprint.number = uint8_t(slot);
        m_fingerprint.subtype = uint8_t(slot >> 8);
        m_slot = slot;
        m_value = value;
    }
};

// A MIDI message from the host, from its packed word.
class ABMidiEvent : public Event {
public:
    static constexpr uint32_t kHostTag = 0x20000000u;

    explicit ABMidiEvent(uint32_t word)
    {
        m_word = kHostTag | (word & 0x00FFFFFFu);
        const uint8_t kindNibble = status() & 0xF0;
        m_fingerprint.source = kSourceMidi;
        m_fingerprint.subtype = kindNibble;
        m_fingerprint.number = data1();
        m_fingerprint.channel = status() & 0x0F;
        m_switch = kindNibble == 0x80 || kindNibble == 0x90;
        m_value = kindNibble == 0xC0 ? float(data1()) / 127.0f : float(data2()) / 127.0f;
    }
};

// One element of the instrument's event queue: the bytes of one event object of the family
// above and which alternative it is (0..6; -1 for an empty record).
struct InstrumentEventRecord {
    static constexpr size_t kStorageSize = 48;
    static constexpr int32_t kEmpty = -1;
    static constexpr int32_t kAlternatives = 7;

    alignas(8) unsigned char storage[kStorageSize] = {};
    int32_t alternative = kEmpty;

    template <class E>
    static InstrumentEventRecord of(const E& event, int32_t alternative)
    {
        static_assert(std::is_base_of_v<Event, E> && std::is_trivially_copyable_v<E> && sizeof(E) <= kStorageSize);
        InstrumentEventRecord record;
        std::memcpy(record.storage, &event, sizeof(E));
        record.alternative = alternative;
        return record;
    }
    // The stored event; meaningful only for alternatives 0..6.
    const Event& event() const { return *reinterpret_cast<const Event*>(storage); }
};

static_assert(std::is_trivially_copyable_v<InstrumentEventRecord>);

// What the instrument hands its events to: the real-time control database implements it
// (automation into the host slots, everything else to the macro controllers and MIDI learn).
// Called on the audio thread, and on the user-interface thread while no audio thread runs.
class EventReceiver {
public:
    virtual ~EventReceiver() = default;
    virtual void applyEvent(const Event& event) = 0;
};

} // namespace OVN::VLTR::AUDIO
