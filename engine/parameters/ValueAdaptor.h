#pragma once
// The link between a parameter of type T and the live value in a unit's DSP effect: converts
// between the value and its normalised form, writes a value into the effect and reads it
// back. set and get run on the user-interface and the audio thread alike; an adaptor that
// keeps a copy of the last written value keeps it in an atomic, and the effect's setter
// stores the value with a relaxed atomic store, so no write is lost or torn.
//
// The four persistence hooks let an adaptor store data of its own next to the parameter's
// value; they do nothing in the base.

#include "platform/Stream.h"
#include "platform/xml/Node.h"

namespace OVN::VLTR::COMP {

template <class T>
class ValueAdaptor {
public:
    virtual ~ValueAdaptor() = default;

    virtual float toNormalized(T value) const = 0;
    virtual T fromNormalized(float normalized) const = 0;
    // effect: the DSP effect of the owner's binding (may be null for adaptors that do not
    // need it). With apply, writes the value into the effect and remembers it.
    virtual void set(void* effect, T value, bool apply) = 0;
    // The last written value when useLastWritten is set or the adaptor cannot read the
    // effect; otherwise the effect's current value.
    virtual T get(void* effect, bool useLastWritten) = 0;

    virtual void writeXml(OVN::XML::Node /*element*/) {}
    virtual void readXml(OVN::XML::Node /*element*/) {}
    virtual void writeBinary(OVN::GP::Stream& /*stream*/) {}
    virtual void readBinary(OVN::GP::Stream& /*stream*/) {}
};

} // namespace OVN::VLTR::COMP
