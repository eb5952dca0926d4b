#include "tdsp/element/Element.h"

namespace DSP {

Element::~Element()
{
    m_destroyed.emit();
    m_meterDelegates.clear();
    m_ownedObjects.clear();
}

} // namespace DSP
