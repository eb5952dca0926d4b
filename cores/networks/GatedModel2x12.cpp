#include "cores/networks/GatedModel2x12.h"

#include <algorithm>

namespace ovn::sonbrix::dsp {

void GatedModel2x12::loadWeights(const float* head, const float* cell)
{
    m_head.loadWeights(head);
    m_cell.loadWeights(cell);
}

void GatedModel2x12::clearState() { std::fill(m_state, m_state + kUnits, 0.0f); }

float GatedModel2x12::process(float u)
{
    float v[2 + kUnits];
    v[0] = u;
    v[1] = m_conditioning;
    std::copy(m_state, m_state + kUnits, v + 2);
    const float y = m_head.evaluate(v);
    float next[kUnits];
    m_cell.step(v, m_state, next);
    std::copy(next, next + kUnits, m_state);
    return y;
}

} // namespace ovn::sonbrix::dsp
