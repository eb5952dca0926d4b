#pragma once
// Drives one amplifier model object the way its stereo wrapper does: in-place channel pairs
// of one block, then the control-rate update.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vt_test {

template <class Model>
class AmpHarness {
public:
    explicit AmpHarness(Model& model, int32_t block) : m_model(model), m_block(block), m_l(block), m_r(block) {}

    // Processes input (mono, both channels) block by block; returns the left output.
    std::vector<float> run(const std::vector<float>& input)
    {
        std::vector<float> out;
        out.reserve(input.size());
        for (size_t off = 0; off < input.size(); off += static_cast<size_t>(m_block)) {
            const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(m_block), input.size() - off));
            std::copy_n(input.begin() + static_cast<long>(off), n, m_l.begin());
            std::copy_n(input.begin() + static_cast<long>(off), n, m_r.begin());
            float* pair[2] = {m_l.data(), m_r.data()};
            m_model.processBlock(pair, pair, n);
            m_model.updateControl();
            out.insert(out.end(), m_l.begin(), m_l.begin() + n);
        }
        return out;
    }
    std::vector<float> silence(size_t frames) { return run(std::vector<float>(frames, 0.0f)); }

private:
    Model& m_model;
    int32_t m_block;
    std::vector<float> m_l, m_r;
};

inline double rms(const std::vector<float>& v, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return v.size() > from ? std::sqrt(sum / static_cast<double>(v.size() - from)) : 0.0;
}

inline double peak(const std::vector<float>& v, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max(p, static_cast<double>(std::fabs(v[i])));
    return p;
}

} // namespace vt_test
