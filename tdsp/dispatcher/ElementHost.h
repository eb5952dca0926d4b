#pragma once
// The object that embeds an element and is its only way to shared services: scratch memory,
// FFT records, the host lock, a task queue, the largest block size and notifications. The
// memory operations serve the audio thread; the rest are called from either side as noted.
// The host outlives every element created with it.

#include "tdsp/dispatcher/HostTimelineInfo.h"
#include "tdsp/dispatcher/ProcessingFFTPool.h"
#include "tdsp/dispatcher/ProcessingMemoryPool.h"

#include <cstdint>
#include <optional>

class String;

namespace Util {
class NamedLock;
class TaskQueue;
} // namespace Util

namespace DSP {

class Element;
class DSPCommand;

class ElementHost : public ProcessingMemoryPool, public ProcessingFFTPool {
public:
    static constexpr std::uint32_t kDefaultMaxBlockSize = 8192;

    ~ElementHost() override = default;

    // True while the host runs audio processing: posted commands then wait for the next block.
    virtual bool IsProcessingActive() = 0;
    // The lock that serialises control-side work on processing state against processing.
    virtual Util::NamedLock& GetLock() = 0;
    virtual bool ReservedQueryA() { return false; }
    // When true a bus processing call ignores the caller's two optional stream markers and
    // uses 0 for both.
    virtual bool IsBusRequestOverridden() { return false; }
    virtual void ReservedNoticeA() = 0;
    virtual void OnElementStateChanged(std::int32_t code) = 0;
    virtual bool GetFlag() = 0;
    virtual void SetFlag(std::int32_t) {}
    virtual bool IsNotOwnerThread() = 0;
    // Called first when a command is posted to an element.
    virtual void OnCommandPosted(const Element* element, DSPCommand* command) = 0;
    // Called for a command that ran (or is discarded with its element) just before it is
    // deleted.
    virtual void OnCommandDone(const Element* element, DSPCommand* command) = 0;
    virtual void OnElementParamsChanged() {}
    virtual Util::TaskQueue* GetTaskQueue() = 0;
    // The largest frame count one processing call will pass.
    virtual std::uint32_t GetMaxBlockSize() { return kDefaultMaxBlockSize; }
    virtual std::uint64_t ReservedQueryB() { return 0; }
    // 0 at the start of a bus processing call, then the frames done after each internal
    // sub-block shorter than the whole call.
    virtual void OnSubBlockProcessed(std::uint32_t) {}
    virtual std::uint64_t ReservedQueryC() { return 0; }
    virtual bool ReservedQueryD() = 0;
    // Callers clear the record first, so leaving it alone answers that nothing is known.
    virtual void GetHostInfo(HostTimelineInfo&) {}
    virtual std::optional<std::uint64_t> ReservedOptionalA() { return std::nullopt; }
    virtual std::optional<std::uint64_t> ReservedOptionalB() { return std::nullopt; }
    virtual void OnParamNoticeA(const Element* element, const String& paramId, std::int32_t argument) = 0;
    virtual void OnParamNoticeB(const Element* element, const String& paramId, std::int32_t argument) = 0;
    virtual void OnParamChanged(const Element* element, const String& paramId) = 0;
    virtual std::uint64_t ReservedQueryE() { return 0; }
    virtual std::optional<std::uint64_t> ReservedOptionalC() { return std::nullopt; }
    virtual void ReservedOptionalPairA(std::uint16_t& outValue, std::optional<std::uint32_t>& outOptional,
                                       std::optional<std::uint32_t>& inOptional)
    {
        outValue = 0;
        inOptional.reset();
        outOptional = inOptional;
    }
    virtual void ReservedOptionalPairB(std::optional<std::uint32_t>& outOptional,
                                       std::optional<std::uint32_t>& inOptional)
    {
        inOptional.reset();
        outOptional = inOptional;
    }
    virtual std::optional<std::uint64_t> ReservedOptionalD() { return std::nullopt; }
    virtual std::optional<std::uint64_t> ReservedOptionalE() { return std::nullopt; }
    virtual std::optional<std::uint64_t> ReservedOptionalF() { return std::nullopt; }
    virtual std::optional<std::uint64_t> ReservedOptionalG() { return std::nullopt; }
    virtual std::optional<std::uint64_t> ReservedOptionalH() { return std::nullopt; }
    virtual std::optional<std::uint32_t> ReservedOptionalI() { return std::nullopt; }
};

} // namespace DSP
