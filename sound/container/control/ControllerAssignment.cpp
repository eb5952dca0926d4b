#include "sound/container/control/ControllerAssignment.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

std::string ControllerAssignment::name() const
{
    return hasAutomaticName() ? std::string() : m_name;
}

void ControllerAssignment::write(GP::Stream& stream) const
{
    stream.writeUInt32(1);
    stream.writeUtf16String(m_name);
    stream.writeFloat(m_min); // min before max in the stream
    stream.writeFloat(m_max);
    stream.writeUInt32(m_clientIndex);
    stream.writeUInt32(m_hostIndex);
}

bool ControllerAssignment::read(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return false;
    m_name = stream.readUtf16String();
    m_min = stream.readFloat();
    m_max = stream.readFloat();
    m_clientIndex = stream.readUInt32();
    m_hostIndex = stream.readUInt32();
    return true;
}

} // namespace OVN::SOUND
