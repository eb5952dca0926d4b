#pragma once
// One stage of the partitioned convolver: a uniformly partitioned overlap-save convolution
// with K partitions of N samples, whose work for each input block (transform of the last
// 2N input samples, spectral multiply-accumulate over a delay line of K spectra, inverse
// transform, adding the valid half into the output ring) is recorded once as a schedule of
// small items and spread evenly over the N / 64 sub-blocks that the next block takes to
// arrive. Configuration, carving and partition transforms run on the loading thread;
// advance runs on the audio thread and touches only carved memory.
//
// A spectrum of a stage is 2N floats, the real parts of its N bins followed by their
// imaginary parts. It holds the packed bins of the 2N-point real transform (slot 0: DC in
// the real part, Nyquist in the imaginary part), computed as the N-point complex transform
// of the sample pairs x[2j] + i x[2j+1] and split into the real spectrum, in the stage's own
// bin order: transforms larger
// than kLeafSize are decimation-in-frequency radix-2 passes down to leaves of kLeafSize
// points, so the bins come out grouped by leaf. Input and response spectra share that order,
// so products and the inverse transform need no reordering.

#include "dsp/convolution/MemoryCarver.h"

#include <cstddef>
#include <cstdint>

namespace OVN::DSP {

class FftwPlan;

class ConvolutionStage {
public:
    static constexpr int kMaxChannels = 2;
    // The block processing wakes the stages once per sub-block of this many samples.
    static constexpr size_t kSubBlock = 64;
    // Largest transform done by one library call; larger ones are split into passes.
    static constexpr size_t kLeafSize = 4096;
    // Elements per schedule item of the element-wise steps.
    static constexpr size_t kChunk = 4096;
    static constexpr int kMaxPhases = 24;

    // The rings the block processing keeps, per channel; mask = ring length - 1.
    struct Rings {
        float* input[kMaxChannels];
        float* output[kMaxChannels];
        size_t mask;
    };

    // N: a power of two from 64; delay: the response offset of the stage's first tap, at
    // least 2N and at most the ring length. leaf: the FFT plan of min(N, kLeafSize) points.
    void configure(size_t partitionSize, size_t partitionCount, size_t delay, int channels,
                   const FftwPlan* leaf);
    // Carves the stage's tables and per-channel buffers (or measures them).
    void carve(MemoryCarver& carver);
    // The K response spectra of a channel, partition k at k * 2N.
    void bindResponse(int channel, float* spectra);
    // Records the schedule and fills the twiddle tables (after carve).
    void recordSchedule();

    // Transforms one partition in place: on entry spectrum[j] = h[2j] and
    // spectrum[N + j] = h[2j+1] for j < N / 2, zero elsewhere; on exit its packed spectrum
    // scaled by 1 / (2N).
    void transformPartition(float* spectrum) const;

    // Silence: delay lines, accumulators and the running job cleared.
    void reset();
    // At every sub-block boundary: position is the ring position of the next input sample
    // (a multiple of kSubBlock). Starts a job when an input block has just completed and
    // runs this sub-block's share of the running job.
    void advance(size_t position, const Rings& rings);

    size_t partitionSize() const { return m_size; }
    size_t partitionCount() const { return m_count; }
    size_t scheduleCost() const { return m_totalCost; }

private:
    enum class Step : uint8_t { Pack, ForwardPass, ForwardLeaf, Split, Multiply, Merge, BackwardLeaf, BackwardPass, Emit };
    struct Phase {
        Step step;
        int32_t level;
        uint32_t items;
        uint32_t itemCost;
    };

    void addPhase(Step step, int32_t level, size_t items, size_t itemCost);
    void runItem(const Phase& phase, uint32_t item, const Rings& rings);

    // The transform steps, on one spectrum.
    void forwardPassItem(float* spectrum, int level, uint32_t item) const;
    void backwardPassItem(float* spectrum, int level, uint32_t item) const;
    void splitItem(float* spectrum, uint32_t item) const;
    void mergeItem(float* spectrum, uint32_t item) const;
    void leafItem(float* spectrum, uint32_t leaf, bool backward) const;
    uint32_t passItems() const;
    uint32_t pairItems() const;
    size_t bitReverse(size_t value) const;

    // Configuration.
    size_t m_size = 0;          // N
    size_t m_count = 0;         // K
    size_t m_delay = 0;         // response offset of the first tap
    int m_channels = 1;
    int m_levels = 0;           // radix-2 passes above the leaves
    size_t m_leafSize = 0;      // min(N, kLeafSize)
    const FftwPlan* m_leaf = nullptr;
    float* m_leafIn = nullptr;      // one interleaved leaf, into and out of the library
    float* m_leafOut = nullptr;

    // Tables: per level the twiddles of the pass, and the twiddles of the real-spectrum
    // split in the stage's bin order.
    float* m_passTwRe = nullptr;
    float* m_passTwIm = nullptr;
    size_t m_passTwOffset[32] = {};
    float* m_splitTwRe = nullptr;
    float* m_splitTwIm = nullptr;

    // Per channel: response spectra, delay line of K input spectra, accumulator spectrum.
    float* m_response[kMaxChannels] = {};
    float* m_line[kMaxChannels] = {};
    float* m_acc[kMaxChannels] = {};

    // The recorded schedule of one block's job.
    Phase m_phases[kMaxPhases] = {};
    int m_phaseCount = 0;
    size_t m_totalCost = 0;
    size_t m_shares = 1;        // N / kSubBlock

    // The running job.
    int m_phase = 0;
    uint32_t m_item = 0;
    size_t m_doneCost = 0;
    size_t m_lineSlot = 0;      // delay-line slot of the newest input spectrum
    size_t m_inputStart = 0;    // ring position of the job's 2N-sample input window
    size_t m_outputStart = 0;   // ring position of the job's first output sample
};

} // namespace OVN::DSP
