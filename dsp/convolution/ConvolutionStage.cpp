#include "dsp/convolution/ConvolutionStage.h"

#include "dsp/convolution/ConvolutionKernels.h"
#include "dsp/convolution/FftwPlan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace OVN::DSP {

namespace Kernels = ConvolutionKernels;

void ConvolutionStage::configure(size_t partitionSize, size_t partitionCount, size_t delay, int channels,
                                 const FftwPlan* leaf)
{
    m_size = partitionSize;
    m_count = partitionCount;
    m_delay = delay;
    m_channels = channels;
    m_leafSize = std::min(partitionSize, kLeafSize);
    m_levels = std::countr_zero(m_size / m_leafSize);
    m_leaf = leaf;
    m_shares = m_size / kSubBlock;
}

void ConvolutionStage::carve(MemoryCarver& carver)
{
    size_t passTwiddles = 0;
    for (int level = 0; level < m_levels; ++level) {
        m_passTwOffset[level] = passTwiddles;
        passTwiddles += (m_size >> level) / 2;
    }
    m_passTwRe = passTwiddles ? carver.floats(passTwiddles) : nullptr;
    m_passTwIm = passTwiddles ? carver.floats(passTwiddles) : nullptr;
    m_splitTwRe = carver.floats(m_size);
    m_splitTwIm = carver.floats(m_size);
    m_leafIn = carver.floats(2 * m_leafSize);
    m_leafOut = carver.floats(2 * m_leafSize);
    for (int c = 0; c < m_channels; ++c) {
        m_line[c] = carver.floats(2 * m_size * m_count);
        m_acc[c] = carver.floats(2 * m_size);
    }
}

void ConvolutionStage::bindResponse(int channel, float* spectra)
{
    m_response[channel] = spectra;
}

size_t ConvolutionStage::bitReverse(size_t value) const
{
    size_t result = 0;
    for (int bit = 0; bit < m_levels; ++bit, value >>= 1)
        result = (result << 1) | (value & 1);
    return result;
}

uint32_t ConvolutionStage::passItems() const
{
    return uint32_t(m_size / 2 / kChunk);
}

uint32_t ConvolutionStage::pairItems() const
{
    const size_t leaves = size_t(1) << m_levels;
    return leaves == 1 ? 1 : uint32_t(leaves / 2 + 1);
}

void ConvolutionStage::addPhase(Step step, int32_t level, size_t items, size_t itemCost)
{
    m_phases[m_phaseCount++] = Phase{step, level, uint32_t(items), uint32_t(itemCost)};
    m_totalCost += items * itemCost;
}

void ConvolutionStage::recordSchedule()
{
    const double pi = std::numbers::pi;
    for (int level = 0; level < m_levels; ++level) {
        const size_t span = m_size >> level;
        float* re = m_passTwRe + m_passTwOffset[level];
        float* im = m_passTwIm + m_passTwOffset[level];
        for (size_t j = 0; j < span / 2; ++j) {
            const double angle = 2.0 * pi * double(j) / double(span);
            re[j] = float(std::cos(angle));
            im[j] = float(-std::sin(angle));
        }
    }
    // Bin k of the half-length transform sits in leaf bitReverse(k mod leaves) at k / leaves.
    const size_t leaves = size_t(1) << m_levels;
    for (size_t k = 0; k < m_size; ++k) {
        const size_t at = bitReverse(k & (leaves - 1)) * m_leafSize + (k >> m_levels);
        const double angle = pi * double(k) / double(m_size);
        m_splitTwRe[at] = float(std::cos(angle));
        m_splitTwIm[at] = float(-std::sin(angle));
    }

    // One block's job. Item costs are rough element-operation counts: they only serve to
    // spread the job evenly over the stage's sub-blocks.
    m_phaseCount = 0;
    m_totalCost = 0;
    const size_t chunk = std::min(kChunk, m_size);
    const size_t halfChunk = std::min(kChunk, m_size / 2);
    const size_t leafCost = m_leafSize * size_t(std::countr_zero(m_leafSize)) / 2;
    addPhase(Step::Pack, 0, m_size / chunk, chunk);
    for (int level = 0; level < m_levels; ++level)
        addPhase(Step::ForwardPass, level, passItems(), 2 * kChunk);
    addPhase(Step::ForwardLeaf, 0, leaves, leafCost);
    addPhase(Step::Split, 0, pairItems(), 2 * m_leafSize);
    addPhase(Step::Multiply, 0, m_count * (m_size / chunk), chunk);
    addPhase(Step::Merge, 0, pairItems(), 2 * m_leafSize);
    addPhase(Step::BackwardLeaf, 0, leaves, leafCost);
    for (int level = m_levels - 1; level >= 0; --level)
        addPhase(Step::BackwardPass, level, passItems(), 2 * kChunk);
    addPhase(Step::Emit, 0, m_size / 2 / halfChunk, halfChunk);
}

void ConvolutionStage::forwardPassItem(float* spectrum, int level, uint32_t item) const
{
    const size_t half = (m_size >> level) / 2;
    const size_t first = size_t(item) * kChunk;
    const size_t base = first / half * 2 * half;
    Kernels::forwardPass(spectrum + base, spectrum + m_size + base, half, m_passTwRe + m_passTwOffset[level],
                         m_passTwIm + m_passTwOffset[level], first % half, kChunk);
}

void ConvolutionStage::backwardPassItem(float* spectrum, int level, uint32_t item) const
{
    const size_t half = (m_size >> level) / 2;
    const size_t first = size_t(item) * kChunk;
    const size_t base = first / half * 2 * half;
    // Only the upper half of the last pass is the valid half of the overlap-save output.
    Kernels::backwardPass(spectrum + base, spectrum + m_size + base, half, m_passTwRe + m_passTwOffset[level],
                          m_passTwIm + m_passTwOffset[level], first % half, kChunk, level == 0);
}

// Pair items: 0 = the leaf of the bins k = 0 mod leaves (k paired with N - k inside it,
// bin 0 packed apart), 1 = the leaf of k = leaves / 2 mod leaves (paired inside it), then one
// item per pair of leaves c and leaves - c.
void ConvolutionStage::splitItem(float* spectrum, uint32_t item) const
{
    float* re = spectrum;
    float* im = spectrum + m_size;
    const size_t leaf = m_leafSize;
    if (item == 0) {
        Kernels::packDcNyquist(re, im);
        Kernels::splitRealSpectrum(re, im, m_splitTwRe, m_splitTwIm, 1, leaf - 1, leaf / 2);
    } else if (item == 1) {
        Kernels::splitRealSpectrum(re, im, m_splitTwRe, m_splitTwIm, leaf, 2 * leaf - 1, leaf / 2);
    } else {
        const size_t leaves = size_t(1) << m_levels;
        const size_t c = item - 1;
        Kernels::splitRealSpectrum(re, im, m_splitTwRe, m_splitTwIm, bitReverse(c) * leaf,
                                   bitReverse(leaves - c) * leaf + leaf - 1, leaf);
    }
}

void ConvolutionStage::mergeItem(float* spectrum, uint32_t item) const
{
    float* re = spectrum;
    float* im = spectrum + m_size;
    const size_t leaf = m_leafSize;
    if (item == 0) {
        Kernels::unpackDcNyquist(re, im);
        Kernels::mergeRealSpectrum(re, im, m_splitTwRe, m_splitTwIm, 1, leaf - 1, leaf / 2);
    } else if (item == 1) {
        Kernels::mergeRealSpectrum(re, im, m_splitTwRe, m_splitTwIm, leaf, 2 * leaf - 1, leaf / 2);
    } else {
        const size_t leaves = size_t(1) << m_levels;
        const size_t c = item - 1;
        Kernels::mergeRealSpectrum(re, im, m_splitTwRe, m_splitTwIm, bitReverse(c) * leaf,
                                   bitReverse(leaves - c) * leaf + leaf - 1, leaf);
    }
}

void ConvolutionStage::leafItem(float* spectrum, uint32_t leaf, bool backward) const
{
    float* re = spectrum + size_t(leaf) * m_leafSize;
    float* im = re + m_size;
    Kernels::interleave(re, im, m_leafIn, m_leafSize);
    if (backward)
        m_leaf->backward(m_leafIn, m_leafOut);
    else
        m_leaf->forward(m_leafIn, m_leafOut);
    Kernels::deinterleave(m_leafOut, re, im, m_leafSize);
}

void ConvolutionStage::transformPartition(float* spectrum) const
{
    for (int level = 0; level < m_levels; ++level)
        for (uint32_t item = 0; item < passItems(); ++item)
            forwardPassItem(spectrum, level, item);
    for (uint32_t leaf = 0; leaf < (uint32_t(1) << m_levels); ++leaf)
        leafItem(spectrum, leaf, false);
    for (uint32_t item = 0; item < pairItems(); ++item)
        splitItem(spectrum, item);
    // The inverse transform of the block processing is unnormalised: the response carries it.
    Kernels::scale(spectrum, 2 * m_size, 1.0f / float(2 * m_size));
}

void ConvolutionStage::reset()
{
    for (int c = 0; c < m_channels; ++c) {
        std::memset(m_line[c], 0, 2 * m_size * m_count * sizeof(float));
        std::memset(m_acc[c], 0, 2 * m_size * sizeof(float));
    }
    m_lineSlot = m_count - 1;
    m_phase = m_phaseCount;
    m_item = 0;
    m_doneCost = m_totalCost;
    m_inputStart = 0;
    m_outputStart = 0;
}

void ConvolutionStage::advance(size_t position, const Rings& rings)
{
    const size_t share = (position & (m_size - 1)) / kSubBlock;
    if (share == 0) {
        // The input block that ends here is complete: its job starts now and ends within
        // N samples, before its first output sample is due (delay >= 2N).
        m_lineSlot = m_lineSlot + 1 == m_count ? 0 : m_lineSlot + 1;
        m_inputStart = (position - 2 * m_size) & rings.mask;
        m_outputStart = (position + m_delay - m_size) & rings.mask;
        m_phase = 0;
        m_item = 0;
        m_doneCost = 0;
    }
    const size_t target = (m_totalCost * (share + 1) + m_shares - 1) / m_shares;
    while (m_doneCost < target) {
        const Phase& phase = m_phases[m_phase];
        runItem(phase, m_item, rings);
        m_doneCost += phase.itemCost;
        if (++m_item == phase.items) {
            m_item = 0;
            ++m_phase;
        }
    }
}

void ConvolutionStage::runItem(const Phase& phase, uint32_t item, const Rings& rings)
{
    const size_t n = m_size;
    for (int c = 0; c < m_channels; ++c) {
        float* input = m_line[c] + m_lineSlot * 2 * n;
        float* acc = m_acc[c];
        switch (phase.step) {
        case Step::Pack: {
            // z[j] = x[2j] + i x[2j+1] over the last 2N input samples.
            const size_t chunk = std::min(kChunk, n);
            const size_t first = size_t(item) * chunk;
            const float* ring = rings.input[c];
            const size_t at = (m_inputStart + 2 * first) & rings.mask;
            const size_t before = std::min(chunk, (rings.mask + 1 - at) / 2); // values up to the ring's end
            Kernels::deinterleave(ring + at, input + first, input + n + first, before);
            Kernels::deinterleave(ring, input + first + before, input + n + first + before, chunk - before);
            break;
        }
        case Step::ForwardPass:
            forwardPassItem(input, phase.level, item);
            break;
        case Step::ForwardLeaf:
            leafItem(input, item, false);
            break;
        case Step::Split:
            splitItem(input, item);
            break;
        case Step::Multiply: {
            const size_t chunk = std::min(kChunk, n);
            const size_t chunks = n / chunk;
            const size_t partition = item / chunks;
            const size_t first = (item % chunks) * chunk;
            const size_t slot = (m_lineSlot + m_count - partition) % m_count;
            const float* x = m_line[c] + slot * 2 * n;
            const float* h = m_response[c] + partition * 2 * n;
            Kernels::multiplyAccumulate(acc, acc + n, x, x + n, h, h + n, first, chunk, partition == 0);
            break;
        }
        case Step::Merge:
            mergeItem(acc, item);
            break;
        case Step::BackwardLeaf:
            leafItem(acc, item, true);
            break;
        case Step::BackwardPass:
            backwardPassItem(acc, phase.level, item);
            break;
        case Step::Emit: {
            // The valid half: z[j] for j >= N/2 holds output samples 2(j - N/2) and + 1.
            const size_t chunk = std::min(kChunk, n / 2);
            const size_t first = n / 2 + size_t(item) * chunk;
            float* ring = rings.output[c];
            const size_t at = (m_outputStart + 2 * (first - n / 2)) & rings.mask;
            const size_t before = std::min(chunk, (rings.mask + 1 - at) / 2);
            Kernels::addInterleaved(acc + first, acc + n + first, ring + at, before);
            Kernels::addInterleaved(acc + first + before, acc + n + first + before, ring, chunk - before);
            break;
        }
        }
    }
}

} // namespace OVN::DSP
