#pragma once
// Properties of one component (ids, stem formats, abilities), filled while the effect is
// described. Host thread.

#include "sys/aax/AAX.h"

class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
    virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};
