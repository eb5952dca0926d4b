#pragma once
// A read position in a stored attribute text or property key: reads tokens up to the next
// marker, turning doubled backslashes back into one. A plain value; any thread.

#include <cstddef>
#include <string>

namespace OVN::SOUND {

class AttributeCursor {
public:
    explicit AttributeCursor(const std::string& text, size_t position = 0)
        : m_text(text), m_position(position), m_end(text.size())
    {
    }

    // Characters up to the end, a NUL byte or a single backslash (neither consumed).
    std::string readToken();
    // At the end of the text or on a NUL byte.
    bool atEnd() const;
    // On the two characters backslash and `marker`.
    bool atMarker(char marker) const;
    void skip(size_t count) { m_position = m_position + count < m_end ? m_position + count : m_end; }
    size_t position() const { return m_position; }

private:
    const std::string& m_text;
    size_t m_position;
    size_t m_end;
};

} // namespace OVN::SOUND
