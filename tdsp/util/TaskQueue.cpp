#include "tdsp/util/TaskQueue.h"

namespace Util {

struct TaskQueue::State {
    int callbackPriority = 1;
    void* handle = nullptr;
};

namespace {

int priorityFor(std::int32_t level)
{
    switch (level) {
    case 0:
    case 1:
        return 0;
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 1;
    }
}

} // namespace

TaskQueue::TaskQueue() : TaskQueue(Options{0, false, 2}) {}

TaskQueue::TaskQueue(Options options)
    : m_modeZero(options.mode == 0)
    , m_state(std::make_unique<State>())
{
    m_state->callbackPriority = priorityFor(options.priority);
}

TaskQueue::~TaskQueue() = default;

int TaskQueue::callbackPriority() const { return m_state->callbackPriority; }

} // namespace Util
