#pragma once
// Zero-latency convolution of one or two channels with an impulse response of up to
// 67108864 samples: the first 128 taps are filtered directly, the rest by up to seven
// uniformly partitioned frequency-domain stages of growing partition size whose work is
// spread evenly over the block processing. The kernel of the cabinet and reverb engines.
//
// Threads: setImpulseResponse, reset and the life-cycle calls run on a loading thread while
// the owner keeps process from running; process runs on the audio thread, touches only the
// memory block prepared by the last load and allocates nothing. The convolver takes no lock.

#include "engine/dsp/EffectBase.h"

#include "dsp/convolution/ConvolutionStage.h"
#include "dsp/convolution/PartitionSchemeTable.h"

#include <cstddef>
#include <cstdint>

namespace OVN::DSP {

class alignas(64) Convolver : public EffectBase {
public:
    static constexpr size_t kAlignment = 64;
    static constexpr int kMaxChannels = 2;
    // Length of the directly computed head of the response.
    static constexpr int kHeadLength = 128;
    static constexpr size_t kSubBlock = ConvolutionStage::kSubBlock;

    Convolver();
    ~Convolver() override;

    static void* operator new(size_t size) { return ::operator new(size, std::align_val_t{kAlignment}); }
    static void operator delete(void* p) noexcept { ::operator delete(p, std::align_val_t{kAlignment}); }
    static void* operator new(size_t size, std::align_val_t) { return ::operator new(size, std::align_val_t{kAlignment}); }
    static void operator delete(void* p, std::align_val_t) noexcept { ::operator delete(p, std::align_val_t{kAlignment}); }

    // Loads a response: one array per channel (channels 1 or 2), length samples each (cut to
    // kMaxResponseLength). memory: null, so that the convolver allocates its block when the
    // scheme row or the channel mode changed, or a caller's block (64-byte aligned, at least
    // requiredMemoryBytes, alive until the next load or release) that it borrows.
    // False, with the previous response still in place, on bad arguments or when the block
    // cannot be allocated. Leaves the convolver reset.
    bool setImpulseResponse(const float* const* response, int channels, int length, void* memory = nullptr);

    // Convolves frames samples of each channel (in place allowed). In channel mode 1 with a
    // channel count of 2 (from prepare), the second output receives a copy of the first.
    // Silence until a response is loaded.
    void process(const float* const* inputs, float* const* outputs, int frames);

    // Size of the memory block for a response of that length and channel mode.
    static uint64_t requiredMemoryBytes(int length, int channels);
    // Bytes the carving of that plan actually uses (never more than requiredMemoryBytes).
    static uint64_t carvedMemoryBytes(int length, int channels);

    int channels() const { return m_iChannels; }
    int scheme() const { return m_iScheme; }
    int plannedScheme() const { return m_iPlannedScheme; }
    int plannedChannels() const { return m_iPlannedChannels; }
    const void* memory() const { return m_pMemory; }
    bool ownsMemory() const { return m_bOwnsMemory; }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    struct ChannelBuffers {
        float* spectra = nullptr;     // response spectra of every stage, stage s at 2 O(s)
        float* inputRing = nullptr;
        float* outputRing = nullptr;  // summed stage results waiting to be output
        float* headTaps = nullptr;
        float* headHistory = nullptr; // kHeadLength samples, the current sub-block, slack
    };

    // Lays the plan of a scheme out in carver's block (or measures it).
    static void carve(const PartitionScheme& scheme, int channels, MemoryCarver& carver, ChannelBuffers* buffers,
                      ConvolutionStage* stages);
    static size_t ringLength(const PartitionScheme& scheme);
    // withPlans: also binds each stage's FFT plan (not needed to measure a plan).
    static void configureStages(const PartitionScheme& scheme, int channels, bool withPlans, ConvolutionStage* stages);
    // Fills the spectrum of one partition of a stage from the response (zero past length).
    void transformPartition(int stage, int channel, size_t partition, const float* response, size_t length);
    void clearState();

    int m_iChannels = 1;
    void* m_pMemory = nullptr;
    bool m_bOwnsMemory = false;
    int m_iScheme = 0;
    int m_iPlannedScheme = -1;
    int m_iPlannedChannels = -1;

    PartitionScheme m_scheme{};
    size_t m_ringLength = 0;
    size_t m_ringMask = 0;
    size_t m_position = 0;   // ring position of the next input sample

    ChannelBuffers m_buffers[kMaxChannels];
    ConvolutionStage::Rings m_rings{};
    ConvolutionStage m_stages[PartitionScheme::kMaxStages];
};

} // namespace OVN::DSP
