#pragma once
// Everything a dispatcher keeps about its parameters: the controller set, the element parameter
// map, the dispatch slots, the pending registrations, the ID-to-index map, the value cells and
// the two change-source contexts. Owned by the dispatcher; touched on the control side except
// for the slots and the audio-side change source.

#include "tdsp/controller/ControllerSet.h"
#include "tdsp/dispatcher/DispatchSlotList.h"
#include "tdsp/dispatcher/PendingParamRegistration.h"
#include "tdsp/element/AnyElementParam.h"
#include "tdsp/util/checked_value.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace DSP {

struct ElementDispatcherRegistry {
    explicit ElementDispatcherRegistry(DSPCommandMailbox* commandTarget)
        : slots(std::make_unique<DispatchSlotList>(commandTarget))
    {
    }
    ElementDispatcherRegistry(const ElementDispatcherRegistry&) = delete;
    ElementDispatcherRegistry& operator=(const ElementDispatcherRegistry&) = delete;

    // Members are destroyed in reverse order: the cells first, the controller set last.
    std::unique_ptr<Controller::ControllerSet> controllerSet;
    bool creatingControllerSet = false;
    ElementParamMap paramMap;
    std::unique_ptr<DispatchSlotList> slots;
    std::vector<PendingParamRegistration> pending;
    std::map<String, std::uint32_t> idToIndex;
    bool completed = false;
    // Lists, so that a cell never moves.
    std::list<std::atomic<float>> floatCells;
    std::list<std::atomic<bool>> boolCells;
    std::list<std::atomic<unsigned int>> uintCells;
    checked_value<ParamValueSource> controllerChangeSource;
    checked_value<ParamValueSource> audioChangeSource;
};

} // namespace DSP
