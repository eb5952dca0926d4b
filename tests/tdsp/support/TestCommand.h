#pragma once
// A command for tests that answers as told in each half and counts its runs and its deletion.

#include "tdsp/element/DSPCommand.h"

#include <atomic>
#include <functional>

namespace tdsp_test {

struct CommandLog {
    std::atomic<int> audioRuns{0};
    std::atomic<int> controlRuns{0};
    std::atomic<int> deleted{0};
};

class TestCommand : public DSP::DSPCommand {
public:
    TestCommand(CommandLog& log, bool stayOnAudio, bool stayOnControl)
        : m_log(log)
        , m_stayOnAudio(stayOnAudio)
        , m_stayOnControl(stayOnControl)
    {
    }
    ~TestCommand() override { ++m_log.deleted; }

    bool ExecuteOnAudioThread() override
    {
        ++m_log.audioRuns;
        if (onAudio)
            onAudio();
        return m_stayOnAudio;
    }
    bool ExecuteOnControlThread() override
    {
        ++m_log.controlRuns;
        return m_stayOnControl;
    }

    std::function<void()> onAudio;

private:
    CommandLog& m_log;
    bool m_stayOnAudio;
    bool m_stayOnControl;
};

} // namespace tdsp_test
