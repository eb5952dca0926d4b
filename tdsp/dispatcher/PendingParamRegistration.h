#pragma once
// One reserved parameter index while the element registers: the record (none yet for a reserved
// but unregistered index), the actions to run once the parameter exists, and its details.
// Control side only.

#include "tdsp/dispatcher/BoolParamRegistrationInfo.h"
#include "tdsp/dispatcher/EnumParamRegistrationInfo.h"
#include "tdsp/dispatcher/FloatParamRegistrationInfo.h"
#include "tdsp/element/ElementParamInfo.h"

#include <boost/blank.hpp>
#include <boost/function.hpp>
#include <boost/variant.hpp>

#include <vector>

namespace DSP {

struct PendingParamRegistration {
    using Record =
        boost::variant<boost::blank, FloatParamRegistrationInfo, BoolParamRegistrationInfo, EnumParamRegistrationInfo>;

    Record record;
    std::vector<boost::function<void()>> postRegistrationActions;
    ElementParamInfo info;
};

} // namespace DSP
