#pragma once
// Turns a mono effect class D into a switchable stereo effect: two instances of D, of which
// only the left one runs in mono. How the two channels are routed through the instances is
// the wrapped effect's own business; the wrapper gives the life cycle and the stereo switch
// (see EffectBaseStereoBase for the threads).

#include "engine/dsp/EffectBaseStereoBase.h"

#include <type_traits>

namespace OVN::DSP {

template <class D>
class EffectBaseStereo : public EffectBaseStereoBase {
    static_assert(std::is_base_of_v<EffectBase, D>, "the wrapped class must be an EffectBase");

public:
    D& left() { return m_left; }
    D& right() { return m_right; }
    const D& left() const { return m_left; }
    const D& right() const { return m_right; }

    EffectBase& leftEffect() override { return m_left; }
    EffectBase& rightEffect() override { return m_right; }

private:
    D m_left;
    D m_right;
};

} // namespace OVN::DSP
