#include "aax/Parameters.h"

#include "aax/ApplicationRequests.h"
#include "aax/ChannelConfiguration.h"
#include "aax/InterfaceAAX.h"
#include "aax/Parameter.h"
#include "aax/ProductInfo.h"
#include "engine/ab/IInstrument.h"
#include "platform/DebugLog.h"
#include "platform/MemoryStream.h"
#include "platform/Timing.h"
#include "platform/xml/Document.h"
#include "sound/info/PresetFormatTLVD.h"
#include "sound/info/SoundFileIO.h"
#include "sys/aax/AAX_CParameter.h"
#include "sys/aax/AAX_IController.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace OVN::AAX {

namespace {

constexpr uint32_t kChunkID = OVN::AB::ProductInfo::kProductID;
// A chunk the instance cannot restore is reported as a chunk of the wrong content.
constexpr AAX_Result kChunkNotRestored = AAX_ERROR_INCORRECT_CHUNK_SIZE;

void logChunk(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logChunk(const char* format, ...)
{
    if (!OVN::GP::DebugLog::isEnabled(Parameters::kChunkLogChannel))
        return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    OVN::GP::DebugLog::write(Parameters::kChunkLogChannel, text);
}

// What a state chunk holds, with the time of writing masked: the sound information, the
// program list, a passed-through binary preset and the state document's text.
struct ComparableState {
    OVN::PM::PRS::PresetFormatTLVD container;
    std::string documentText;
};

bool readComparable(const uint8_t* bytes, uint64_t size, ComparableState& state)
{
    if (bytes == nullptr || size == 0)
        return false;
    OVN::GP::MemoryStream stream;
    stream.memory().openBuffer(OVN::GP::kModeRead, const_cast<uint8_t*>(bytes), size);
    if (OVN::SND::readSoundStream(state.container, stream) != OVN::SND::kStatusOk)
        return false;
    OVN::XML::Document& document = state.container.presetDocument().document();
    OVN::XML::Node root;
    if (document.getRoot(root))
        root.setAttribute("time", "");
    OVN::GP::MemoryStream text;
    text.memory().openGrowing(OVN::GP::kModeReadWrite, 4096, 1.0f);
    if (document.write(text, false))
        state.documentText.assign(reinterpret_cast<const char*>(text.memory().data()), text.memory().position());
    return true;
}

bool sameState(const uint8_t* a, uint64_t aSize, const uint8_t* b, uint64_t bSize)
{
    ComparableState left, right;
    if (!readComparable(a, aSize, left) || !readComparable(b, bSize, right))
        return aSize == bSize && aSize != 0 && std::memcmp(a, b, aSize) == 0;
    return left.documentText == right.documentText &&
           left.container.soundInfo() == right.container.soundInfo() &&
           left.container.soundInfo().productCode() == right.container.soundInfo().productCode() &&
           left.container.guiState() == right.container.guiState() &&
           left.container.binaryPresetChunk() == right.container.binaryPresetChunk();
}

} // namespace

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

    // The application object creates the engine and its instrument and starts it.
    OVN::AB::ApplicationRequests* application = OVN::AB::ApplicationRequests::installed();
    OVN::AB::ApplicationRequests::PlugInRequest request{nullptr, *chosen};
    if (application == nullptr || !application->handleRequest(OVN::AB::ApplicationRequests::kCreatePlugIn, &request))
        return AAX_ERROR_NULL_COMPONENT;
    if (!request.plugIn)
        return AAX_ERROR_NULL_OBJECT;
    m_engine = std::move(request.plugIn);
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

    // One parameter per host slot: slot s is list index s + 1.
    if (OVN::AB::IInstrument* instrument = m_engine->instrument())
        for (uint32_t slot = 0; slot < instrument->hostParameterCount(); ++slot)
            mParameterManager.AddParameter(new Parameter(m_engine.get(), slot));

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

Parameter* Parameters::parameterOfSlot(uint32_t slot) const {
    return dynamic_cast<Parameter*>(mParameterManager.GetParameter(int32_t(slot) + 1));
}

bool Parameters::isOffline() const { return m_engine && m_engine->isOffline(); }

const char* Parameters::parameterIdentifier(uint32_t slot) const {
    AAX_IParameter* parameter = mParameterManager.GetParameter(int32_t(slot) + 1);
    return parameter != nullptr ? parameter->Identifier() : nullptr;
}

void Parameters::reportSlotValue(uint32_t slot, float value) {
    if (Parameter* parameter = parameterOfSlot(slot))
        parameter->reportValue(value);
}

void Parameters::updateSlotFromEngine(uint32_t slot, float value) {
    if (Parameter* parameter = parameterOfSlot(slot))
        parameter->updateFromEngine(value);
}

uint32_t Parameters::slotHighlightColour(uint32_t slot) {
    Parameter* parameter = parameterOfSlot(slot);
    return parameter != nullptr ? parameter->highlightColour() : 0;
}

AAX_Result Parameters::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) {
    // The engine keeps the host's mode and tells its instrument of each change.
    if (type == AAX_eNotificationEvent_EnteringOfflineMode || type == AAX_eNotificationEvent_ExitingOfflineMode) {
        const bool on = type == AAX_eNotificationEvent_EnteringOfflineMode;
        if (m_engine && m_engine->isOffline() != on)
            m_engine->setOffline(on);
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

// ---- the chunk

AAX_Result Parameters::GetNumberOfChunks(int32_t* count) const {
    if (count != nullptr)
        *count = 1;
    return AAX_SUCCESS;
}

AAX_Result Parameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const {
    if (chunkID != nullptr)
        *chunkID = index == 0 ? kChunkID : 0;
    return index == 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result Parameters::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const {
    if (chunkID != kChunkID) {
        if (size != nullptr)
            *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    m_chunkSize = m_engine ? m_engine->prepareStateChunk() : 0;
    if (size != nullptr)
        *size = uint32_t(m_chunkSize < 0 ? 0 : m_chunkSize);
    logChunk("GetSize(0x%08X): %d", chunkID, m_chunkSize);
    return AAX_SUCCESS;
}

AAX_Result Parameters::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const {
    if (chunkID != kChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    chunk->fVersion = int32_t(kChunkVersion);
    chunk->fSize = m_chunkSize;
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    std::memcpy(chunk->fName, kChunkName, std::strlen(kChunkName));
    logChunk("Get(0x%08X, %d)", chunkID, m_chunkSize);
    if (m_engine && m_engine->instrument() != nullptr && m_chunkSize > 0) {
        m_engine->setChunkCopyTime(OVN::GP::performanceCounter());
        const OVN::GP::MemoryStorage& state = m_engine->stateStream().memory();
        // The host sized the chunk by the latest size request: never copy more than that.
        const uint64_t count = std::min<uint64_t>(state.position(), uint64_t(m_chunkSize));
        if (state.data() != nullptr)
            std::memcpy(chunk->fData, state.data(), count);
    }
    return AAX_SUCCESS;
}

AAX_Result Parameters::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) {
    if (chunkID != kChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    if (chunk == nullptr || chunk->fSize <= 0)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    logChunk("Set(0x%08X, %d).enter", chunkID, chunk->fSize);
    if (!m_engine || !m_engine->applyStateChunk(chunk->fData, uint64_t(chunk->fSize))) {
        logChunk("Set(0x%08X, %d).failed", chunkID, chunk->fSize);
        return kChunkNotRestored;
    }
    // The host learns every restored value; unchanged slots send nothing.
    if (OVN::AB::IInstrument* instrument = m_engine->instrument())
        for (uint32_t slot = 0; slot < instrument->hostParameterCount(); ++slot)
            if (Parameter* parameter = parameterOfSlot(slot))
                parameter->reportValue(float(instrument->getParameterValue(slot)));
    logChunk("Set(0x%08X, %d).leave", chunkID, chunk->fSize);
    return AAX_SUCCESS;
}

AAX_Result Parameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const {
    if (isEqual == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *isEqual = 0;
    if (chunk == nullptr || chunk->fSize <= 0 || !m_engine ||
        m_engine->instrument() == nullptr)
        return AAX_SUCCESS;
    const auto* given = reinterpret_cast<const uint8_t*>(chunk->fData);
    // A copy made within the last five seconds stands for the current state, as it does for
    // the size requests; otherwise the state is written afresh (not into the engine's copy).
    const int64_t copied = m_engine->chunkCopyTime();
    const int64_t now = OVN::GP::performanceCounter();
    if (copied != 0 &&
        now - copied <= OVN::AB::InterfaceAAX::kChunkReuseSeconds * OVN::GP::performanceFrequency()) {
        const OVN::GP::MemoryStorage& state = m_engine->stateStream().memory();
        *isEqual = sameState(given, uint64_t(chunk->fSize), state.data(), state.position()) ? 1 : 0;
        return AAX_SUCCESS;
    }
    OVN::GP::MemoryStream current;
    current.memory().openGrowing(OVN::GP::kModeReadWrite, 4096, 1.0f);
    if (!m_engine->instrument()->getStateChunk(current))
        return AAX_SUCCESS;
    *isEqual = sameState(given, uint64_t(chunk->fSize), current.memory().data(), current.memory().position()) ? 1 : 0;
    return AAX_SUCCESS;
}

} // namespace OVN::AAX
