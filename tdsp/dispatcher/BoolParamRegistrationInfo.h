#pragma once
// What a bool registration records until registration completes; a bool parameter's range is
// always {false, true}. Control side only.

#include "tdsp/dispatcher/ParamStorageRef.h"
#include "tdsp/util/String.h"

#include <boost/function.hpp>

namespace DSP {

struct BoolParamRegistrationInfo {
    String id;
    bool defaultValue = false;
    ParamStorageRef<bool> storage;
    boost::function<void(bool)> audioSetter;
    boost::function<void(bool)> controllerSetter;
};

} // namespace DSP
