#pragma once
// The host's window that an instance's editor is placed in: its native handle (an X11 window
// id here), size requests and the parameter mouse events the host may want to take over.
// User-interface thread.

#include "sys/aax/AAX.h"

class AAX_IViewContainer {
public:
    enum EType : int32_t { eViewContainer_NULL = 0, eViewContainer_X11 = 1 };

    virtual ~AAX_IViewContainer() = default;
    virtual int32_t GetType() = 0;
    virtual void* GetPtr() = 0;
    virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID identifier, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID identifier, uint32_t modifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp(AAX_CParamID identifier, uint32_t modifiers) = 0;
};
