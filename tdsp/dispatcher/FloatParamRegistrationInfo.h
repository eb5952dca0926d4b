#pragma once
// What a float registration records until registration completes. Control side only.

#include "tdsp/dispatcher/ParamStorageRef.h"
#include "tdsp/util/String.h"
#include "tdsp/util/value_range.h"

#include <boost/function.hpp>

namespace DSP {

struct FloatParamRegistrationInfo {
    String id;
    value_range<float> range;
    float defaultValue = 0.0f;
    ParamStorageRef<float> storage;
    boost::function<void(float)> audioSetter;
    boost::function<void(float)> controllerSetter;
};

} // namespace DSP
