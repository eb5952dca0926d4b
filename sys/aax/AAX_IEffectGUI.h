#pragma once
// The editor side of one plug-in instance as the host drives it: it is linked to the
// instance's data model, placed into the host's view container and asked for its size and
// for control highlights. User-interface thread.

#include "sys/aax/AAX.h"

class AAX_IEffectParameters;
class AAX_IController;
class AAX_IViewContainer;

class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;

    virtual AAX_Result Initialize(AAX_IEffectParameters* parameters, AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // Null detaches the editor from the host's window.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    virtual AAX_Result SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean highlighted,
                                               AAX_EHighlightColor colour) = 0;
    virtual AAX_Result ParameterUpdated(AAX_CParamID identifier) = 0;
    virtual AAX_Result TimerWakeup() = 0;
};

// The factory an effect registers under kAAX_ProcPtrID_Create_EffectGUI.
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();
