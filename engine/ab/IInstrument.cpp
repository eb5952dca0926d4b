#include "engine/ab/IInstrument.h"

#include "engine/ab/AudioLayout.h"
#include "engine/ab/InterfaceBase.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>

namespace OVN::AB {

namespace {

std::atomic<uint32_t> g_instances{0};

// A decimal floating-point number after leading white space and an optional plus sign, read
// the same in every locale. Returns the characters consumed, or -1 (value untouched).
int64_t parseNumber(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    if (p != end && *p == '+' && (p + 1 == end || p[1] != '-'))
        ++p;
    double parsed = 0.0;
    const auto [stop, error] = std::from_chars(p, end, parsed);
    if (error != std::errc())
        return -1;
    value = parsed;
    return stop - begin;
}

// Bus names shrink with the caller's limit: "In 1", "In1", "I1", "1".
void nameBus(int32_t requestedLength, uint32_t bus, const char* full, const char* joined, const char* letter,
             int32_t fullLength, std::string& name) {
    if (requestedLength <= 0)
        return;
    const std::string number = std::to_string(bus + 1);
    if (requestedLength >= fullLength)
        name = full + number;
    else if (requestedLength == fullLength - 1)
        name = joined + number;
    else if (requestedLength >= 2)
        name = letter + number;
    else
        name = number;
}

} // namespace

IInstrument::IInstrument(InterfaceBase* owner, uint32_t hostParameterCount)
    : m_interface(owner), m_hostParameterCount(hostParameterCount) {
    g_instances.fetch_add(1, std::memory_order_relaxed);
}

IInstrument::~IInstrument() {
    g_instances.fetch_sub(1, std::memory_order_relaxed);
    m_inputs.clear();
    m_outputs.clear();
}

void IInstrument::shutdown() { m_interface = nullptr; }

int64_t IInstrument::notify(int32_t, int64_t, void*) { return 0; }

bool IInstrument::supportsSampleRate(uint32_t) { return true; }

bool IInstrument::inputBusInfo(uint32_t bus, BusInfo& info) {
    info.layoutCode = m_interface != nullptr && m_interface->inputChannelCount() == 1 ? kLayoutMono : kLayoutStereo;
    nameBus(info.requestedNameLength, bus, "In ", "In", "I", 4, info.name);
    return true;
}

bool IInstrument::outputBusInfo(uint32_t bus, BusInfo& info) {
    info.layoutCode = m_interface != nullptr && m_interface->outputChannelCount() == 1 ? kLayoutMono : kLayoutStereo;
    nameBus(info.requestedNameLength, bus, "Out ", "Out", "O", 5, info.name);
    return true;
}

void IInstrument::programName(int32_t, std::string& text) { text = "<empty>"; }

void IInstrument::parameterName(uint32_t index, int32_t, std::string& text) {
    text = "Param " + std::to_string(uint64_t(index) + 1);
}

void IInstrument::parameterInfo(uint32_t index, ParameterInfo& info) {
    if (info.requestedNameLength != 0)
        parameterName(index, info.requestedNameLength, info.name);
    info.unit.clear();
    info.descriptor.automatable = true;
    info.descriptor.minimum = 0.0f;
    info.descriptor.maximum = 1.0f;
    info.descriptor.defaultValue = 0.5f;
    info.descriptor.extra = 0;
    info.descriptor.extraFlags = 0;
}

double IInstrument::normalizedToPlain(uint32_t index, double value) {
    ParameterInfo info;
    parameterInfo(index, info);
    const double minimum = info.descriptor.minimum;
    return minimum + value * (double(info.descriptor.maximum) - minimum);
}

double IInstrument::plainToNormalized(uint32_t index, double value) {
    ParameterInfo info;
    parameterInfo(index, info);
    const double minimum = info.descriptor.minimum;
    return std::clamp((value - minimum) / (double(info.descriptor.maximum) - minimum), 0.0, 1.0);
}

bool IInstrument::valueToText(uint32_t index, double value, std::string& text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", normalizedToPlain(index, value));
    text = buffer;
    return true;
}

bool IInstrument::textToValue(uint32_t index, const std::string& text, double& value) {
    double parsed = 0.0;
    if (parseNumber(text, parsed) < 0)
        return false;
    value = plainToNormalized(index, parsed);
    return true;
}

bool IInstrument::midiStatus(std::map<int32_t, std::string>&, bool) { return false; }

void IInstrument::beginParameterEdit(uint32_t index, int32_t threadKind) {
    if (m_interface != nullptr)
        m_interface->touchParameter(index, threadKind);
}

void IInstrument::reportParameterValue(uint32_t index, float value, int32_t) {
    if (m_interface != nullptr)
        m_interface->reportParameterValue(index, value);
}

void IInstrument::endParameterEdit(uint32_t index, int32_t threadKind) {
    if (m_interface != nullptr)
        m_interface->releaseParameter(index, threadKind);
}

uint32_t IInstrument::instanceCount() { return g_instances.load(std::memory_order_relaxed); }

} // namespace OVN::AB
