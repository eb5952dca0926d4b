#pragma once
// The base of the clock that follows the host's transport for the instrument. The interface
// calls `prepare` on the main thread when it starts and when the internal rate changes.

namespace OVN::AB {

class Transport {
public:
    virtual ~Transport() = default;
    virtual void prepare() {}
};

} // namespace OVN::AB
