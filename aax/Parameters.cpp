#include "aax/Parameters.h"

#include "aax/ChannelConfiguration.h"
#include "aax/InterfaceAAX.h"
#include "aax/VellatonePlugIn.h"
#include "sys/aax/AAX_CParameter.h"
#include "sys/aax/AAX_IController.h"

namespace OVN::AAX {

Parameters::Parameters() = default;

Parameters::~Parameters() {
    if (m_engine) {
        m_engine->setParameters(nullptr);
        m_engine->stop();
        m_engine.reset();
    }
}

AAX_Result Parameters::EffectInit() {
    AAX_IController* controller = Controller();
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    AAX_EStemFormat inputFormat = AAX_eStemFormat_Stereo;
    AAX_EStemFormat outputFormat = AAX_eStemFormat_Stereo;
    AAX_EStemFormat given = AAX_eStemFormat_None;
    if (controller->GetInputStemFormat(&given) == AAX_SUCCESS)
        inputFormat = given;
    if (controller->GetOutputStemFormat(&given) == AAX_SUCCESS)
        outputFormat = given;

    const OVN::AB::ChannelConfiguration* chosen = nullptr;
    for (const OVN::AB::ChannelConfiguration& configuration : OVN::AB::channelConfigurations()) {
        if (configuration.inputStemFormat == inputFormat && configuration.outputStemFormat == outputFormat) {
            chosen = &configuration;
            break;
        }
    }
    if (chosen == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    m_engine = VellatonePlugIn::createEngine(*chosen);
    if (!m_engine)
        return AAX_ERROR_NULL_COMPONENT;
    m_engine->setParameters(this);
    if (m_engine->isLatencyPending())
        m_engine->reportLatency();

    AAX_CSampleRate rate = 0.0f;
    if (controller->GetSampleRate(&rate) == AAX_SUCCESS && rate > 0.0f && rate != float(m_engine->hostSampleRate()))
        m_engine->setHostSampleRate(uint32_t(rate));

    auto* bypass = new AAX_CParameter<bool>(kMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(bypass);

    mPacketDispatcher.RegisterPacket(kMasterBypassID, OVN::AB::InterfaceAAX::kFieldBypass);
    mPacketDispatcher.RegisterPacket(kEnginePacketID, OVN::AB::InterfaceAAX::kFieldEngine,
                                     [this](AAX_CPacket& packet) { return postEnginePointer(packet); });
    return AAX_SUCCESS;
}

AAX_Result Parameters::postEnginePointer(AAX_CPacket& packet) {
    *packet.GetPtr<OVN::AB::InterfaceAAX*>() = m_engine.get();
    return AAX_SUCCESS;
}

AAX_Result Parameters::TimerWakeup() {
    // A host rate the audio thread saw is applied here, where blocking and allocating are fine.
    if (m_engine)
        m_engine->applyPendingSampleRate();
    return AAX_SUCCESS;
}

AAX_IParameter* Parameters::slotParameter(uint32_t slot) { return mParameterManager.GetParameter(int32_t(slot) + 1); }

void Parameters::reportSlotValue(uint32_t slot, float value) {
    if (AAX_IParameter* parameter = slotParameter(slot))
        parameter->SetNormalizedValue(value);
}

void Parameters::updateSlotFromEngine(uint32_t slot, float value) {
    if (AAX_IParameter* parameter = slotParameter(slot))
        parameter->UpdateNormalizedValue(value);
}

uint32_t Parameters::slotHighlightColour(uint32_t) { return 0; }

} // namespace OVN::AAX
