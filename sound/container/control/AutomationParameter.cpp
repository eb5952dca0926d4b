#include "sound/container/control/AutomationParameter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

void AutomationParameter::write(GP::Stream& stream) const
{
    stream.writeUInt32(1);
    stream.writeUtf16String(firstText);
    stream.writeUtf16String(secondText);
    stream.writeFloat(firstNumber);
    stream.writeFloat(secondNumber);
    stream.writeFloat(thirdNumber);
}

bool AutomationParameter::read(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return false;
    firstText = stream.readUtf16String();
    secondText = stream.readUtf16String();
    firstNumber = stream.readFloat();
    secondNumber = stream.readFloat();
    thirdNumber = stream.readFloat();
    return true;
}

} // namespace OVN::SOUND
