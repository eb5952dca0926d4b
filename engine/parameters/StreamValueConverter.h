#pragma once
// Optional converter of a parameter's stored value: installed by a unit whose stored values
// changed meaning between versions. It writes its own version next to the value and maps
// values read from older versions to the current meaning. User-interface thread (presets,
// session chunks).

#include "platform/Stream.h"
#include "platform/xml/Node.h"

namespace OVN::VLTR::COMP {

template <class T>
class StreamValueConverter {
public:
    virtual ~StreamValueConverter() = default;

    virtual T toStored(T value) = 0;
    virtual T fromStored(T value) = 0;
    virtual void readXml(OVN::XML::Node element) = 0;
    virtual void readBinary(OVN::GP::Stream& stream) = 0;
    virtual void writeXml(OVN::XML::Node element) = 0;
    virtual void writeBinary(OVN::GP::Stream& stream) = 0;
};

} // namespace OVN::VLTR::COMP
