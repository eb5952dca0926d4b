#pragma once
// An element host for tests: overrides only the operations every host must give, serves
// scratch memory from the general heap and records what elements ask of it.

#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/util/NamedLock.h"
#include "tdsp/util/String.h"

#include <atomic>
#include <cstdlib>
#include <vector>

namespace tdsp_test {

class FakeElementHost : public DSP::ElementHost {
public:
    void ReserveMemory(std::uint32_t bytes) override { reserved.push_back(bytes); }
    void* AllocateMemory(std::uint32_t bytes) override
    {
        allocated.push_back(bytes);
        used += bytes;
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    void FreeMemory(void* block, std::uint32_t bytes) override
    {
        freed.push_back(bytes);
        used -= bytes;
        std::free(block);
    }
    std::uint32_t GetUsedMemory() override { return used; }
    void PrepareFFTOrder(unsigned) override {}
    Util::FFTSpec* GetFFTSpec(unsigned) override { return nullptr; }
    void* GetFFTWorkBuffer() override { return nullptr; }
    bool IsProcessingActive() override { return processingActive.load(); }
    Util::NamedLock& GetLock() override { return lock; }
    void ReservedNoticeA() override {}
    void OnElementStateChanged(std::int32_t) override {}
    bool GetFlag() override { return false; }
    bool IsNotOwnerThread() override { return true; }
    void OnCommandPosted(const DSP::Element*, DSP::DSPCommand* command) override { posted.push_back(command); }
    void OnCommandDone(const DSP::Element*, DSP::DSPCommand* command) override { done.push_back(command); }
    Util::TaskQueue* GetTaskQueue() override { return nullptr; }
    bool ReservedQueryD() override { return true; }
    bool IsBusRequestOverridden() override { return busRequestOverridden; }
    void OnSubBlockProcessed(std::uint32_t frames) override { subBlocks.push_back(frames); }
    void OnParamNoticeA(const DSP::Element*, const String& id, std::int32_t argument) override
    {
        notices.push_back({'A', id, argument});
    }
    void OnParamNoticeB(const DSP::Element*, const String& id, std::int32_t argument) override
    {
        notices.push_back({'B', id, argument});
    }
    void OnParamChanged(const DSP::Element* element, const String& id) override
    {
        paramChanges.push_back({element, id});
    }

    Util::NamedLock lock{"FakeElementHost"};
    std::atomic<bool> processingActive{false};
    bool busRequestOverridden = false;
    std::vector<std::uint32_t> subBlocks;
    std::vector<std::uint32_t> reserved;
    std::vector<std::uint32_t> allocated;
    std::vector<std::uint32_t> freed;
    std::vector<DSP::DSPCommand*> posted;
    std::vector<DSP::DSPCommand*> done;
    std::uint32_t used = 0;
    struct Notice {
        char which;
        String id;
        std::int32_t argument;
    };
    std::vector<Notice> notices;
    struct ParamChange {
        const DSP::Element* element;
        String id;
    };
    std::vector<ParamChange> paramChanges;
};

} // namespace tdsp_test
