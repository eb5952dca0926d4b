#pragma once
// 16-byte identifiers: random version-4 values from the operating system's cryptographic
// generator, their canonical lower-case text and a lenient parser. Plain values; any thread.

#include <array>
#include <cstdint>
#include <string>

namespace OVN::GP {

class Uuid {
public:
    // Bytes in text order: byte 0 gives the first two digits of the text. Default: all zero.
    Uuid() = default;
    explicit Uuid(const std::array<uint8_t, 16>& bytes) : m_bytes(bytes) {}

    // Replaces the value with a new random version-4 one; throws boost::uuids::entropy_error
    // (the value unchanged) when the system cannot deliver random bytes.
    void generateRandom();
    // 36 characters: groups of 8-4-4-4-12 lower-case hexadecimal digits.
    std::string toString() const;
    // Reads any text holding exactly 32 hexadecimal digits, ignoring every other character;
    // throws std::invalid_argument otherwise. A null pointer counts as the empty text.
    static Uuid fromString(const std::string& text);
    static Uuid fromString(const char* text);

    const std::array<uint8_t, 16>& bytes() const { return m_bytes; }
    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    std::array<uint8_t, 16> m_bytes{};
};

} // namespace OVN::GP

namespace ovn::commons {

// A random version-4 value for bulk use (one per stored item): a fast shared generator seeded
// once from the system; a caller that finds it busy on another thread takes system random
// bytes instead, so no caller ever waits.
OVN::GP::Uuid fastRandomUuid();

} // namespace ovn::commons
