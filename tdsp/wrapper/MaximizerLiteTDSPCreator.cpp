#include "tdsp/wrapper/MaximizerLiteTDSPCreator.h"

namespace maximizer_lite {

TestableDSPFactoryEntry::Creator MakeMaximizerLiteTDSPCreator()
{
    // The maximizer element and the object interface over it are not part of the library yet:
    // until they are, the instance cannot be built and creation answers null.
    return [](DSP::ChannelConfig, float) -> std::unique_ptr<TDSP::v1::TestableDSP> { return nullptr; };
}

} // namespace maximizer_lite
