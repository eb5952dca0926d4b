#pragma once
// A fixed-size event inside one host block: a MIDI message, a parameter change or a tempo and
// time-signature change, at a frame offset in internal frames. A plain value, copied between
// threads inside event nodes.

#include <cstdint>
#include <cstring>

namespace OVN::AB {

struct TimedEvent {
    static constexpr uint32_t kSize = 40;
    static constexpr uint32_t kPayloadSize = 28;

    enum Type : uint32_t {
        kMidi = 1,
        kParameterChange = 3,
        kTempo = 4,
    };
    // Top byte of the packed word of a MIDI message that came from the host.
    static constexpr uint32_t kFromHost = 0x20;

    uint32_t size = kSize;
    uint32_t type = 0;
    uint32_t frame = 0;
    uint8_t payload[kPayloadSize] = {};

    // Data bytes keep their low seven bits; a shorter message passes 0 for the bytes it lacks.
    static TimedEvent midi(uint32_t frame, int32_t sourceTag, uint8_t status, uint8_t data1, uint8_t data2);
    static TimedEvent parameterChange(uint32_t frame, uint32_t index, float value);
    static TimedEvent tempoChange(uint32_t frame, float tempo, uint8_t numerator, uint8_t denominator);

    // MIDI: the source tag and the packed word (0x20, status, data 1, data 2 from the top).
    int32_t midiSourceTag() const { return word<int32_t>(0); }
    uint32_t midiMessage() const { return word<uint32_t>(4); }
    uint8_t midiStatus() const { return uint8_t(midiMessage() >> 16); }
    uint8_t midiData1() const { return uint8_t(midiMessage() >> 8); }
    uint8_t midiData2() const { return uint8_t(midiMessage()); }
    // Parameter change.
    uint32_t parameterIndex() const { return word<uint32_t>(0); }
    float parameterValue() const { return word<float>(4); }
    // Tempo and time signature.
    uint8_t numerator() const { return payload[5]; }
    uint8_t denominator() const { return payload[6]; }
    float tempo() const { return word<float>(8); }

    template <class T>
    T word(uint32_t at) const {
        T value;
        std::memcpy(&value, payload + at, sizeof value);
        return value;
    }
    template <class T>
    void setWord(uint32_t at, T value) {
        std::memcpy(payload + at, &value, sizeof value);
    }
};

static_assert(sizeof(TimedEvent) == TimedEvent::kSize);

inline TimedEvent TimedEvent::midi(uint32_t frame, int32_t sourceTag, uint8_t status, uint8_t data1, uint8_t data2) {
    TimedEvent event;
    event.type = kMidi;
    event.frame = frame;
    event.setWord(0, sourceTag);
    event.setWord(4, (kFromHost << 24) | (uint32_t(status) << 16) | (uint32_t(data1 & 0x7F) << 8) | (data2 & 0x7F));
    return event;
}

inline TimedEvent TimedEvent::parameterChange(uint32_t frame, uint32_t index, float value) {
    TimedEvent event;
    event.type = kParameterChange;
    event.frame = frame;
    event.setWord(0, index);
    event.setWord(4, value);
    return event;
}

inline TimedEvent TimedEvent::tempoChange(uint32_t frame, float tempo, uint8_t numerator, uint8_t denominator) {
    TimedEvent event;
    event.type = kTempo;
    event.frame = frame;
    event.payload[5] = numerator;
    event.payload[6] = denominator;
    event.setWord(8, tempo);
    return event;
}

} // namespace OVN::AB
