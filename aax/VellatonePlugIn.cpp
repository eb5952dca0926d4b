#include "aax/VellatonePlugIn.h"

#include "engine/instrument/VellatoneInstrument.h"
#include "engine/ab/IInstrument.h"
#include "sys/aax/AAX.h"

#include <algorithm>
#include <cstring>
#include <string>

VellatonePlugIn::VellatonePlugIn(const OVN::AB::ChannelConfiguration& configuration) : InterfaceAAX(configuration) {}

void VellatonePlugIn::registerChannelConfigurations() {
    using OVN::AB::registerChannelConfiguration;
    if (OVN::AB::productConfigurationsRegistered())
        return;
    registerChannelConfiguration({AAX_FourCharCode("vtMM"), AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, 1, 0, {}, {}});
    registerChannelConfiguration({AAX_FourCharCode("vtMS"), AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, 1, 0, {}, {}});
    registerChannelConfiguration({AAX_FourCharCode("vtSS"), AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 1, 0, {}, {}});
    OVN::AB::markProductConfigurationsRegistered();
}

std::unique_ptr<OVN::AB::InterfaceAAX> VellatonePlugIn::createEngine(const OVN::AB::ChannelConfiguration& configuration) {
    auto engine = std::make_unique<VellatonePlugIn>(configuration);
    engine->attachInstrument(std::make_unique<OVN::VLTR::AUDIO::VellatoneInstrument>(engine.get()));
    if (!engine->start())
        return nullptr;
    // Set up: from now on the instrument may ask for rate conversions.
    if (auto* instrument = dynamic_cast<OVN::VLTR::AUDIO::VellatoneInstrument*>(engine->instrument()))
        instrument->enableSampleRateRequests();
    return engine;
}

// ---- custom data

bool VellatonePlugIn::isAnswerableChallenge(const void* request) {
    const auto* record = static_cast<const ChallengeRequest*>(request);
    return record != nullptr && record->mode == 1 && record->challenge != nullptr && record->answer != nullptr &&
           record->length >= kShortestChallenge && record->length <= kLongestChallenge;
}

bool VellatonePlugIn::customDataSize(uint32_t kind, uint32_t& size, bool& writable) {
    switch (kind) {
    case kCustomProductName:
        // The bytes the answer writes: the name with its terminating zero.
        size = kProductNameSize;
        writable = false;
        return true;
    case kCustomProductCode:
        size = sizeof kProductCode;
        writable = false;
        return true;
    case kCustomFlag:
        size = sizeof(uint32_t);
        writable = true;
        return true;
    default:
        return InterfaceAAX::customDataSize(kind, size, writable);
    }
}

bool VellatonePlugIn::getCustomData(uint32_t kind, void* request) {
    switch (kind) {
    case kCustomProductName:
        if (request == nullptr)
            return false;
        std::memcpy(request, kProductNameText, kProductNameSize);
        return true;
    case kCustomProductCode:
        if (request == nullptr)
            return false;
        std::memcpy(request, kProductCode, sizeof kProductCode);
        return true;
    case kCustomFlag: {
        if (request == nullptr)
            return false;
        const uint32_t value = m_flag ? 1 : 0;
        std::memcpy(request, &value, sizeof value);
        return true;
    }
    case kCustomValueText: {
        // Answered here so that the text always ends within the buffer: cut at capacity - 1
        // and terminated.
        auto* record = static_cast<ValueTextRequest*>(request);
        OVN::AB::IInstrument* engineInstrument = instrument();
        if (record == nullptr || record->size == 0 || record->buffer == nullptr || engineInstrument == nullptr)
            return false;
        std::string text;
        if (!engineInstrument->valueToText(record->index, record->value, text))
            return false;
        const size_t count = std::min<uint64_t>(text.size(), record->size - 1);
        std::memcpy(record->buffer, text.data(), count);
        record->buffer[count] = '\0';
        return true;
    }
    case kCustomChallenge:
        if (!isAnswerableChallenge(request))
            return false;
        return InterfaceAAX::getCustomData(kind, request);
    default:
        return InterfaceAAX::getCustomData(kind, request);
    }
}

bool VellatonePlugIn::setCustomData(uint32_t kind, void* request, uint32_t flag) {
    if (kind == kCustomFlag) {
        if (request == nullptr)
            return false;
        uint32_t value = 0;
        std::memcpy(&value, request, sizeof value);
        m_flag = value != 0;
        return true;
    }
    if (kind == kCustomChallenge && !isAnswerableChallenge(request))
        return false;
    return InterfaceAAX::setCustomData(kind, request, flag);
}
