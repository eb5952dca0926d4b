#include "components/cabinets/DecibelTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace OVN::DSP {

namespace {

struct Table {
    std::array<float, DecibelTable::kPoints> value{};
    std::array<float, DecibelTable::kPoints> slope{};
    Table()
    {
        for (int i = 0; i < DecibelTable::kPoints; ++i)
            value[i] = static_cast<float>(std::exp2((i - DecibelTable::kZeroDbPoint) / 60.0));
        for (int i = 0; i + 1 < DecibelTable::kPoints; ++i)
            slope[i] = value[i + 1] - value[i];
    }
};

const Table& table()
{
    static const Table instance;
    return instance;
}

float lookup(float position)
{
    const Table& t = table();
    if (!(position >= 0.0f))
        return 0.0f;
    const int i = static_cast<int>(position);
    if (i >= DecibelTable::kPoints - 1)
        return t.value[DecibelTable::kPoints - 1];
    return t.value[i] + (position - static_cast<float>(i)) * t.slope[i];
}

} // namespace

float DecibelTable::gain(float db)
{
    // 60 points per doubling: 60 / (20 log10 2) points per dB.
    return lookup(db * 9.965784f + static_cast<float>(kZeroDbPoint));
}

float DecibelTable::normalised(float gain, float minDb, float maxDb)
{
    if (!(gain > 0.0f) || maxDb == minDb)
        return 0.0f;
    const float v = (20.0f * std::log10(gain) - minDb) / (maxDb - minDb);
    return std::clamp(v, 0.0f, 1.0f);
}

float DecibelTable::noteFrequency(float note)
{
    return lookup(5.0f * note + 1381.8816f);
}

} // namespace OVN::DSP
