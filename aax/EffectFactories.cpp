#include "aax/EffectFactories.h"

#include "aax/Parameters.h"

namespace OVN::AB::EffectFactories {

namespace {
AAX_CreateEffectGUIProc g_guiFactory = nullptr;
}

AAX_IEffectParameters* createParameters() { return new OVN::AAX::Parameters; }

AAX_IEffectGUI* createGUI() { return g_guiFactory != nullptr ? g_guiFactory() : nullptr; }

void setGUIFactory(AAX_CreateEffectGUIProc factory) { g_guiFactory = factory; }

} // namespace OVN::AB::EffectFactories
