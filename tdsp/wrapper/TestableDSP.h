#pragma once
// The object interface that the library's entry points hand out: one audio processor that the
// caller owns from creation and releases through the library, which deletes it through its
// virtual destructor so that the object's own class frees what it holds. Used on the caller's
// threads.

namespace TDSP::v1 {

class TestableDSP {
public:
    TestableDSP() = default;
    TestableDSP(const TestableDSP&) = delete;
    TestableDSP& operator=(const TestableDSP&) = delete;
    virtual ~TestableDSP() = default;
};

} // namespace TDSP::v1
