#pragma once
// The two factories the effect description registers: the instance's parameters object and
// its editor object. The editor belongs to the user-interface layer, which installs its
// factory at start-up; until then the host gets no editor. Host main thread.

#include "sys/aax/AAX_IEffectGUI.h"
#include "sys/aax/AAX_IEffectParameters.h"

namespace OVN::AB::EffectFactories {

AAX_IEffectParameters* createParameters();
AAX_IEffectGUI* createGUI();
void setGUIFactory(AAX_CreateEffectGUIProc factory);

} // namespace OVN::AB::EffectFactories
