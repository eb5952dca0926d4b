#pragma once
// The graphic equaliser unit's effect object: the equaliser DSP with one setter per band
// knob for the unit's value adaptors. Threads as EQ_Graphic.

#include "components/eq/dsp/EQ_Graphic.h"

namespace OVN::VLTR::COMP {

class EQ_GraphicAudioData : public OVN::DSP::EQ_Graphic {
public:
    void setBand_1(float x) { setBand(0, x); }
    void setBand_2(float x) { setBand(1, x); }
    void setBand_3(float x) { setBand(2, x); }
    void setBand_4(float x) { setBand(3, x); }
    void setBand_5(float x) { setBand(4, x); }
    void setBand_6(float x) { setBand(5, x); }
    void setBand_7(float x) { setBand(6, x); }
    void setBand_8(float x) { setBand(7, x); }
};

} // namespace OVN::VLTR::COMP
