#include "dsp/tempo/SyncHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace OVN::DSP {

namespace {

constexpr const char* kNoteValueTexts[] = {
    "1/512",  "1/256T", "1/512.", "1/256", "1/128T", "1/256.", "1/128", "1/64T", "1/128.", "1/64",
    "1/32T",  "1/64.",  "1/32",   "1/16T", "1/32.",  "1/16",   "1/8T",  "1/16.", "1/8",    "1/4T",
    "1/8.",   "1/4",    "1/2T",   "1/4.",  "1/2",    "1/1T",   "1/2.",  "1/1",   "2/1T",   "1/1.",
    "2/1",    "4/1T",   "2/1.",   "4/1",   "8/1T",   "4/1.",   "8/1",   "16/1T", "8/1.",
};
static_assert(std::size(kNoteValueTexts) == SyncHelper::kLastNoteIndex - SyncHelper::kFirstNoteIndex + 1);

double positiveOrZero(double value) { return value > 0.0 ? value : 0.0; }

// 1 / x with 1 / 0 = infinity; the reciprocal curves treat a zero limit as unbounded.
double reciprocal(double x) { return x > 0.0 ? 1.0 / x : std::numeric_limits<double>::infinity(); }

std::string formatted(const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

} // namespace

SyncHelper::SyncHelper() = default;

void SyncHelper::setRange(double minimum, double maximum) { setRanges(minimum, minimum, maximum, maximum); }

void SyncHelper::setRanges(double syncedMinimum, double freeMinimum, double syncedMaximum, double freeMaximum)
{
    m_syncedMinimum = positiveOrZero(syncedMinimum);
    m_freeMinimum = positiveOrZero(freeMinimum);
    m_syncedMaximum = positiveOrZero(syncedMaximum);
    m_freeMaximum = positiveOrZero(freeMaximum);
    m_knob.store(knobForRate(rate(), isSyncEnabled()), std::memory_order_relaxed);
}

void SyncHelper::setValueCurve(Curve kind, double exponent)
{
    m_curve = kind;
    m_exponent = exponent;
    m_knob.store(knobForRate(rate(), isSyncEnabled()), std::memory_order_relaxed);
}

void SyncHelper::setSyncRange(int32_t first, int32_t last)
{
    m_firstIndex = std::clamp(first, kFirstNoteIndex, kLastNoteIndex);
    m_lastIndex = std::clamp(last, m_firstIndex, kLastNoteIndex);
    m_knob.store(knobForRate(rate(), isSyncEnabled()), std::memory_order_relaxed);
}

void SyncHelper::setInverted(bool inverted)
{
    m_inverted = inverted;
    m_knob.store(knobForRate(rate(), isSyncEnabled()), std::memory_order_relaxed);
}

void SyncHelper::setSampleRate(double sampleRate)
{
    // The knob-to-rate mapping does not depend on the sample rate, so the knob stays.
    m_sampleRate.store(sampleRate, std::memory_order_relaxed);
}

void SyncHelper::setTempo(double bpm)
{
    if (!(bpm > 0.0))
        return;
    m_beatsPerSecond.store(bpm / 60.0, std::memory_order_relaxed);
    if (isSyncEnabled())
        setNormalizedValue(knob());
}

void SyncHelper::setSyncEnabled(bool on)
{
    if (on == isSyncEnabled())
        return;
    m_sync.store(on, std::memory_order_relaxed);
    const double clamped = clampToMode(rate(), on);
    m_rate.store(clamped, std::memory_order_relaxed);
    m_knob.store(knobForRate(clamped, on), std::memory_order_relaxed);
}

void SyncHelper::setNormalizedValue(double knob)
{
    m_knob.store(knob, std::memory_order_relaxed);
    if (isSyncEnabled())
        m_rate.store(rateFromSyncIndex(syncIndexForKnob(knob)), std::memory_order_relaxed);
    else
        m_rate.store(freeRate(knob), std::memory_order_relaxed);
}

void SyncHelper::setValue(double rateHz)
{
    const bool synced = isSyncEnabled();
    const double clamped = clampToMode(rateHz, synced);
    m_rate.store(clamped, std::memory_order_relaxed);
    m_knob.store(knobForRate(clamped, synced), std::memory_order_relaxed);
}

void SyncHelper::tap(bool pressed)
{
    if (!pressed)
        return;
    m_tap.tap();
    if (!m_tap.hasTempo())
        return;
    const int64_t span = m_tap.lastTapMs() - m_tap.firstTapMs();
    const int64_t intervals = m_tap.tapCount() - 1;
    if (span < intervals)
        return;
    setValue(1.0 / (static_cast<double>(span / intervals) * 0.001));
}

double SyncHelper::getValue(int32_t kind) const
{
    switch (kind) {
    case kRateHz:
        return rate();
    case kKnob:
        return knob();
    default:
        return 69.0 + 12.0 * std::log2(rate() / 440.0);
    }
}

double SyncHelper::noteRate(int32_t index) const
{
    // Straight values (index mod 3 = 1) halve every three steps from the quarter note at 22;
    // triplets run 1.5 times, dotted values 2/3 times a neighbouring straight value.
    const int32_t q = (kQuarterNoteIndex - index) / 3;
    const double bps = beatsPerSecond();
    switch (index % 3) {
    case 1:
        return std::ldexp(bps, q);
    case 2:
        return std::ldexp(bps, index > kQuarterNoteIndex ? q - 1 : q) * m_tripletFactor;
    default:
        return std::ldexp(bps, index < kQuarterNoteIndex ? q + 1 : q) * m_dottedFactor;
    }
}

double SyncHelper::rateFromSyncIndex(int32_t index) const
{
    const double result = noteRate(index);
    if (isSyncEnabled())
        return result;
    return std::clamp(result, m_freeMinimum, std::max(m_freeMinimum, m_freeMaximum));
}

int32_t SyncHelper::syncIndexForKnob(double knob) const
{
    const int32_t count = m_lastIndex - m_firstIndex + 1;
    const double x = m_inverted ? knob : 1.0 - knob;
    if (x >= 1.0)
        return m_lastIndex;
    if (!(x > 0.0))
        return m_firstIndex;
    return std::min(m_lastIndex, m_firstIndex + static_cast<int32_t>(std::floor(count * x)));
}

double SyncHelper::curveVariable(double knob) const
{
    const bool reciprocalKind = m_curve == kReciprocal || m_curve == kReciprocalPower;
    // The reciprocal curves run the other way round, so that the inverted knob (a period)
    // uses them as they stand.
    return (m_inverted != reciprocalKind) ? 1.0 - knob : knob;
}

double SyncHelper::knobFromCurveVariable(double variable) const
{
    // The sense mapping is its own inverse.
    return std::clamp(curveVariable(variable), 0.0, 1.0);
}

double SyncHelper::freeRate(double knob) const
{
    const double x = std::clamp(curveVariable(std::clamp(knob, 0.0, 1.0)), 0.0, 1.0);
    const double lo = m_freeMinimum;
    const double hi = m_freeMaximum;
    switch (m_curve) {
    case kPower:
        return lo + (hi - lo) * std::pow(x, m_exponent);
    case kExponential:
        return lo * std::pow(m_exponent, 2.0 * x);
    case kPitch:
        return lo > 0.0 ? lo * std::pow(hi / lo, x) : hi * x;
    case kPitchPower:
        return lo > 0.0 ? lo * std::pow(hi / lo, std::pow(x, m_exponent)) : hi * std::pow(x, m_exponent);
    case kReciprocal:
        return 1.0 / (reciprocal(hi) + (reciprocal(lo) - reciprocal(hi)) * x);
    case kReciprocalPower:
        return 1.0 / (reciprocal(hi) + (reciprocal(lo) - reciprocal(hi)) * std::pow(x, m_exponent));
    case kLinear:
    case kCallback: // no callback is installed anywhere: linear
    default:
        return lo + (hi - lo) * x;
    }
}

double SyncHelper::clampToMode(double rateHz, bool synced) const
{
    const double lo = synced ? m_syncedMinimum : m_freeMinimum;
    const double hi = synced ? m_syncedMaximum : m_freeMaximum;
    return std::clamp(rateHz, lo, std::max(lo, hi));
}

double SyncHelper::knobForRate(double rateHz, bool synced) const
{
    if (synced) {
        // The note value nearest in pitch, and the centre of its knob step (the ends exactly).
        int32_t best = m_firstIndex;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int32_t i = m_firstIndex; i <= m_lastIndex; ++i) {
            const double note = noteRate(i);
            const double distance = std::fabs(std::log2(std::max(rateHz, 1e-300) / note));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        const int32_t count = m_lastIndex - m_firstIndex + 1;
        double x = 0.0;
        if (best == m_lastIndex)
            x = 1.0;
        else if (best != m_firstIndex)
            x = (static_cast<double>(best - m_firstIndex) + 0.5) / count;
        return m_inverted ? x : 1.0 - x;
    }
    const double lo = m_freeMinimum;
    const double hi = m_freeMaximum;
    double x = 0.0;
    switch (m_curve) {
    case kPower:
    case kLinear:
    case kCallback:
    default:
        x = hi > lo ? (rateHz - lo) / (hi - lo) : 0.0;
        if (m_curve == kPower && x > 0.0 && m_exponent > 0.0)
            x = std::pow(x, 1.0 / m_exponent);
        break;
    case kExponential:
        x = (lo > 0.0 && m_exponent > 0.0 && m_exponent != 1.0) ? std::log(rateHz / lo) / (2.0 * std::log(m_exponent)) : 0.0;
        break;
    case kPitch:
    case kPitchPower:
        x = (lo > 0.0 && hi > lo) ? std::log(rateHz / lo) / std::log(hi / lo) : 0.0;
        if (m_curve == kPitchPower && x > 0.0 && m_exponent > 0.0)
            x = std::pow(x, 1.0 / m_exponent);
        break;
    case kReciprocal:
    case kReciprocalPower: {
        const double span = reciprocal(lo) - reciprocal(hi);
        x = (span > 0.0 && std::isfinite(span)) ? (reciprocal(rateHz) - reciprocal(hi)) / span : 0.0;
        if (m_curve == kReciprocalPower && x > 0.0 && m_exponent > 0.0)
            x = std::pow(x, 1.0 / m_exponent);
        break;
    }
    }
    if (!std::isfinite(x))
        x = 0.0;
    return knobFromCurveVariable(std::clamp(x, 0.0, 1.0));
}

std::string SyncHelper::formatValue(double knob) const
{
    if (isSyncEnabled())
        return noteValueText(syncIndexForKnob(knob));
    return formatted("%3.2f Hz", freeRate(knob));
}

std::string SyncHelper::formatPeriodMs(double knob) const { return formatted("%4.0f ms", 1000.0 / freeRate(knob)); }

const char* SyncHelper::noteValueText(int32_t index)
{
    if (index < kFirstNoteIndex || index > kLastNoteIndex)
        return "Error!";
    return kNoteValueTexts[index - kFirstNoteIndex];
}

} // namespace OVN::DSP
