#include "sound/container/info/AttributeCursor.h"

namespace OVN::SOUND {

std::string AttributeCursor::readToken()
{
    std::string token;
    while (m_position < m_end) {
        const char c = m_text[m_position];
        if (c == '\0')
            break;
        if (c == '\\') {
            if (m_position + 1 < m_end && m_text[m_position + 1] == '\\') {
                token += '\\';
                m_position += 2;
                continue;
            }
            break;
        }
        token += c;
        ++m_position;
    }
    return token;
}

bool AttributeCursor::atEnd() const
{
    return m_position >= m_end || m_text[m_position] == '\0';
}

bool AttributeCursor::atMarker(char marker) const
{
    return m_position + 1 < m_end && m_text[m_position] == '\\' && m_text[m_position + 1] == marker;
}

} // namespace OVN::SOUND
