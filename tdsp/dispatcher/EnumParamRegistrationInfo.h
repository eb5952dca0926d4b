#pragma once
// What an enumerated registration records until registration completes. The value texts are not
// owned: they must live until completion. Control side only.

#include "tdsp/dispatcher/ParamStorageRef.h"
#include "tdsp/util/String.h"
#include "tdsp/util/value_range.h"

#include <boost/function.hpp>

namespace DSP {

struct EnumParamRegistrationInfo {
    String id;
    value_range<unsigned int> range;
    unsigned int defaultValue = 0;
    const char* const* valueTexts = nullptr;
    ParamStorageRef<unsigned int> storage;
    boost::function<void(unsigned int)> audioSetter;
    boost::function<void(unsigned int)> controllerSetter;
};

} // namespace DSP
