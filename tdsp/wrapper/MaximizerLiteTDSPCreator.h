#pragma once
// The creator of the library's "Maximizer" instance. Called at load to fill the instance
// registry; the creator it returns runs on the thread that creates an instance.

#include "tdsp/wrapper/TestableDSPFactoryEntry.h"

namespace maximizer_lite {

TestableDSPFactoryEntry::Creator MakeMaximizerLiteTDSPCreator();

} // namespace maximizer_lite
