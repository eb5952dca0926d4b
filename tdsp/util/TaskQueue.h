#pragma once
// The queue for background work of the elements that the element host hands out. Created and
// destroyed on the control side.

#include <cstdint>
#include <memory>

namespace Util {

class TaskQueue {
public:
    struct Options {
        std::int32_t mode = 0;
        bool flag = false;
        std::int32_t priority = 2;
    };

    TaskQueue();
    explicit TaskQueue(Options options);
    virtual ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    bool isModeZero() const { return m_modeZero; }
    // Priority class of the queue's callbacks: 0 for levels 0 and 1, 1 for levels 2 and 3,
    // 2 for level 4, 1 for any other level.
    int callbackPriority() const;

private:
    struct State;
    bool m_modeZero;
    std::unique_ptr<State> m_state;
};

} // namespace Util
