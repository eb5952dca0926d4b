#pragma once
// The library's element host as it would be inside a live audio host: processing counts as
// active, so posted commands wait for the audio side. Everything else is the library's host.

#include "tdsp/wrapper/TestableElementHostImpl.h"

namespace tdsp_test {

class ActiveTestableHost : public TestableDSPElementWrapper::TestableElementHostImpl {
public:
    bool IsProcessingActive() override { return true; }
};

} // namespace tdsp_test
