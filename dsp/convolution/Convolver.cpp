#include "dsp/convolution/Convolver.h"

#include "dsp/convolution/ConvolutionKernels.h"
#include "dsp/convolution/FftwPlan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace OVN::DSP {

namespace {

static_assert(Convolver::kHeadLength == ConvolutionKernels::kHeadLength);
// Head history: kHeadLength samples before the current sub-block, the sub-block, and the
// few samples the four-lane head filter reads past its last output.
constexpr size_t kHeadHistoryLength = Convolver::kHeadLength + Convolver::kSubBlock + 16;

// Response offset of each stage's first partition, past the head: O(s).
size_t stageOffset(const PartitionScheme& scheme, int stage)
{
    size_t offset = 0;
    for (int s = 0; s < stage; ++s)
        offset += size_t(scheme.size[s]) * size_t(scheme.count[s]);
    return offset;
}

const FftwPlan* leafPlan(size_t partitionSize)
{
    return FftwPlan::get(int32_t(std::min(partitionSize, ConvolutionStage::kLeafSize)));
}

} // namespace

Convolver::Convolver() = default;

Convolver::~Convolver()
{
    // An owner that forgot to release would otherwise lose the block.
    if (m_bOwnsMemory)
        std::free(m_pMemory);
}

size_t Convolver::ringLength(const PartitionScheme& scheme)
{
    // The rings hold the last stage's 2N-sample input window for the N samples its job takes
    // (3 N) and every output up to the last stage's delay, its first tap: 4 N, or 8 N in the
    // schemes whose last stage (N = 1048576) starts at 8 N.
    const int last = scheme.stageCount - 1;
    const size_t lastDelay = kHeadLength + stageOffset(scheme, last);
    size_t ring = 4 * size_t(scheme.size[last]);
    while (ring < lastDelay)
        ring *= 2;
    return ring;
}

uint64_t Convolver::requiredMemoryBytes(int length, int channels)
{
    const PartitionScheme& scheme = partitionScheme(partitionSchemeFor(length));
    const bool stereo = channels == 2;
    const uint64_t first = uint64_t(scheme.size[0]);
    const uint64_t base = 8 * uint64_t(scheme.maxLength) + 8 * uint64_t(ringLength(scheme)) + 8 * first
                          + 32 * (first / 2) + 16;
    uint64_t bytes = stereo ? 2 * base : base;
    for (int s = 0; s < scheme.stageCount; ++s) {
        const uint64_t n = uint64_t(scheme.size[s]);
        const uint64_t k = uint64_t(scheme.count[s]);
        bytes += 32 * n + 4 * (n / 4 * 4) + 4 * n + 4 * (n / 4) + 56 * n + 8 * n * k;
        if (stereo)
            bytes += 80 * n + 8 * n * k;
        if (const ScheduleSizes* sizes = scheduleSizesFor(scheme.size[s]))
            bytes += 5 * uint64_t(sizes->firstSchedule) + 4 * uint64_t(sizes->firstTwiddles)
                     + 5 * uint64_t(sizes->secondSchedule) + 4 * uint64_t(sizes->secondTwiddles);
    }
    return bytes;
}

uint64_t Convolver::carvedMemoryBytes(int length, int channels)
{
    const PartitionScheme& scheme = partitionScheme(partitionSchemeFor(length));
    ChannelBuffers buffers[kMaxChannels];
    ConvolutionStage stages[PartitionScheme::kMaxStages];
    configureStages(scheme, channels, false, stages);
    MemoryCarver carver(nullptr);
    carve(scheme, channels, carver, buffers, stages);
    return carver.used();
}

void Convolver::configureStages(const PartitionScheme& scheme, int channels, bool withPlans, ConvolutionStage* stages)
{
    for (int s = 0; s < scheme.stageCount; ++s) {
        const size_t n = size_t(scheme.size[s]);
        stages[s].configure(n, size_t(scheme.count[s]), kHeadLength + stageOffset(scheme, s), channels,
                            withPlans ? leafPlan(n) : nullptr);
    }
}

void Convolver::carve(const PartitionScheme& scheme, int channels, MemoryCarver& carver, ChannelBuffers* buffers,
                      ConvolutionStage* stages)
{
    const size_t spectra = size_t(scheme.maxLength) - kHeadLength;
    const size_t ring = ringLength(scheme);
    for (int c = 0; c < channels; ++c) {
        ChannelBuffers& b = buffers[c];
        b.spectra = carver.floats(2 * spectra);
        b.inputRing = carver.floats(ring);
        b.outputRing = carver.floats(ring);
        b.headTaps = carver.floats(kHeadLength);
        b.headHistory = carver.floats(kHeadHistoryLength);
    }
    for (int s = 0; s < scheme.stageCount; ++s) {
        stages[s].carve(carver);
        const size_t offset = stageOffset(scheme, s);
        for (int c = 0; c < channels; ++c)
            if (buffers[c].spectra)
                stages[s].bindResponse(c, buffers[c].spectra + 2 * offset);
    }
}

bool Convolver::setImpulseResponse(const float* const* response, int channels, int length, void* memory)
{
    if ((channels != 1 && channels != 2) || length < 0)
        return false;
    if (length > 0 && (response == nullptr || response[0] == nullptr || (channels == 2 && response[1] == nullptr)))
        return false;
    if (reinterpret_cast<uintptr_t>(memory) % kAlignment != 0)
        return false;
    length = std::min(length, kMaxResponseLength);
    const int row = partitionSchemeFor(length);
    const PartitionScheme& scheme = partitionScheme(row);
    for (int s = 0; s < scheme.stageCount; ++s)
        if (leafPlan(size_t(scheme.size[s])) == nullptr)
            return false;

    // The new block comes before the old one goes: on failure the previous plan stays.
    const bool samePlan = m_pMemory != nullptr && row == m_iPlannedScheme && channels == m_iPlannedChannels;
    void* block = m_pMemory;
    bool owns = m_bOwnsMemory;
    if (memory != nullptr) {
        block = memory;
        owns = false;
    } else if (!samePlan) {
        const uint64_t bytes = (requiredMemoryBytes(length, channels) + 3) / 4 * 4;
        void* fresh = nullptr;
        if (bytes > SIZE_MAX || posix_memalign(&fresh, kAlignment, size_t(bytes)) != 0)
            return false;
        block = fresh;
        owns = true;
    }
    const bool recarve = !samePlan || block != m_pMemory;
    if (block != m_pMemory && m_bOwnsMemory)
        std::free(m_pMemory);
    m_pMemory = block;
    m_bOwnsMemory = owns;
    m_iScheme = row;
    m_iChannels = channels;

    if (recarve) {
        m_scheme = scheme;
        m_ringLength = ringLength(scheme);
        m_ringMask = m_ringLength - 1;
        configureStages(scheme, channels, true, m_stages);
        MemoryCarver carver(block);
        carve(scheme, channels, carver, m_buffers, m_stages);
        for (int s = 0; s < scheme.stageCount; ++s)
            m_stages[s].recordSchedule();
        m_rings = ConvolutionStage::Rings{};
        m_rings.mask = m_ringMask;
        for (int c = 0; c < channels; ++c) {
            m_rings.input[c] = m_buffers[c].inputRing;
            m_rings.output[c] = m_buffers[c].outputRing;
        }
    }

    for (int c = 0; c < channels; ++c) {
        const float* h = length > 0 ? response[c] : nullptr;
        float* taps = m_buffers[c].headTaps;
        for (int j = 0; j < kHeadLength; ++j)
            taps[j] = j < length ? h[j] : 0.0f;
        for (int s = 0; s < scheme.stageCount; ++s)
            for (size_t k = 0; k < size_t(scheme.count[s]); ++k)
                transformPartition(s, c, k, h, size_t(length));
    }
    m_iPlannedScheme = row;
    m_iPlannedChannels = channels;
    clearState();
    return true;
}

void Convolver::transformPartition(int stage, int channel, size_t partition, const float* response, size_t length)
{
    ConvolutionStage& st = m_stages[stage];
    const size_t n = st.partitionSize();
    const size_t offset = stageOffset(m_scheme, stage) + partition * n;
    float* spectrum = m_buffers[channel].spectra + 2 * offset;
    const size_t first = kHeadLength + offset;
    std::memset(spectrum, 0, 2 * n * sizeof(float));
    if (first >= length)
        return; // past the response: the spectrum of silence
    // Two real samples a complex value; the upper half stays zero (the partition's padding).
    const size_t end = std::min(first + n, length);
    bool silent = true;
    for (size_t i = first; i < end; ++i) {
        const size_t j = i - first;
        spectrum[(j & 1) * n + j / 2] = response[i];
        silent = silent && response[i] == 0.0f;
    }
    if (!silent)
        st.transformPartition(spectrum);
}

void Convolver::clearState()
{
    for (int c = 0; c < m_iChannels; ++c) {
        std::memset(m_buffers[c].inputRing, 0, m_ringLength * sizeof(float));
        std::memset(m_buffers[c].outputRing, 0, m_ringLength * sizeof(float));
        std::memset(m_buffers[c].headHistory, 0, kHeadHistoryLength * sizeof(float));
    }
    for (int s = 0; s < m_scheme.stageCount; ++s)
        m_stages[s].reset();
    m_position = 0;
}

void Convolver::process(const float* const* inputs, float* const* outputs, int frames)
{
    if (frames <= 0)
        return;
    const bool copySecond = m_iChannels == 1 && channelCount() >= 2 && outputs[1] != nullptr;
    if (m_pMemory == nullptr || m_iPlannedScheme < 0) {
        for (int c = 0; c < (copySecond ? 2 : m_iChannels); ++c)
            std::memset(outputs[c], 0, size_t(frames) * sizeof(float));
        return;
    }
    float head[kSubBlock];
    int done = 0;
    while (done < frames) {
        const size_t offset = m_position & (kSubBlock - 1);
        const int run = std::min(frames - done, int(kSubBlock - offset));
        for (int c = 0; c < m_iChannels; ++c) {
            const ChannelBuffers& b = m_buffers[c];
            // Inputs first: the output may overwrite them.
            std::memcpy(b.inputRing + m_position, inputs[c] + done, size_t(run) * sizeof(float));
            float* x = b.headHistory + kHeadLength + offset;
            std::memcpy(x, inputs[c] + done, size_t(run) * sizeof(float));
            ConvolutionKernels::headFilter(b.headTaps, x, head, run);
            ConvolutionKernels::drainRing(b.outputRing + m_position, head, outputs[c] + done, run);
        }
        if (copySecond)
            std::memcpy(outputs[1] + done, outputs[0] + done, size_t(run) * sizeof(float));
        m_position = (m_position + size_t(run)) & m_ringMask;
        done += run;
        if ((m_position & (kSubBlock - 1)) == 0) {
            for (int c = 0; c < m_iChannels; ++c) {
                float* history = m_buffers[c].headHistory;
                std::memmove(history, history + kSubBlock, kHeadLength * sizeof(float));
            }
            for (int s = 0; s < m_scheme.stageCount; ++s)
                m_stages[s].advance(m_position, m_rings);
        }
    }
}

bool Convolver::init()
{
    m_iPlannedScheme = -1;
    return true;
}

void Convolver::release()
{
    if (m_pMemory != nullptr && m_bOwnsMemory) {
        std::free(m_pMemory);
        m_pMemory = nullptr;
        m_bOwnsMemory = false;
        m_iPlannedScheme = -1;
        m_iPlannedChannels = -1;
    }
}

// The convolver works at any rate and block size.
void Convolver::prepareEffect(float, int32_t, int32_t) {}

void Convolver::resetEffect()
{
    if (m_pMemory != nullptr && m_iPlannedScheme >= 0)
        clearState();
}

// Owners that need a fade apply it themselves.
void Convolver::switchOn(bool) {}
void Convolver::switchOffEffect(bool) {}

} // namespace OVN::DSP
