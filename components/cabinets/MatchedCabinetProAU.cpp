#include "components/cabinets/MatchedCabinetProAU.h"

#include "components/cabinets/AudioDecoder.h"
#include "components/cabinets/MatchedCabinetProFiles.h"
#include "components/cabinets/VtirReader.h"
#include "engine/ab/AudioBlock.h"
#include "engine/comp/Component.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/LocalPresetsDB.h"
#include "engine/parameters/Parameter.h"
#include "platform/MemoryStream.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace OVN::VLTR::COMP {

namespace {

constexpr int32_t kTypeId = 156000;

std::mutex& contentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::filesystem::path& contentFolder()
{
    static std::filesystem::path folder;
    return folder;
}

// One response file: its frames and rate; false when the file cannot be used.
bool readResponse(const std::filesystem::path& path, OVN::AB::AudioBlock& block, float& rate)
{
    OVN::GP::MemoryStream stream;
    std::unique_ptr<AudioDecoder> decoder = VtirReader::openCabinetResponse(path, stream, kTypeId);
    if (!decoder)
        return false;
    rate = static_cast<float>(decoder->sampleRate());
    const bool read = decoder->readInto(block);
    decoder->close();
    return read && rate > 0.0f && block.frameCount() > 0;
}

} // namespace

MatchedCabinetProAU::MatchedCabinetProAU()
    : m_learn(&Dsp::learnVolume, &Dsp::isLearningVolume)
    , m_volume(&Dsp::setParamVolume, &Dsp::getVolume)
    , m_crossfade(&Dsp::setParamCrossfader)
    , m_cabinet(&MatchedCabinetProAU::setParamCabinet, &MatchedCabinetProAU::getParamCabinet,
                LinearValueConverter<int>(0, kCabinetSteps))
    , m_variation(&MatchedCabinetProAU::setParamCabinetVariation, &MatchedCabinetProAU::getParamCabinetVariation,
                  BoolValueConverter())
    , m_stereo(&Dsp::setParamStereo)
{
}

void MatchedCabinetProAU::setContentFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(contentMutex());
    contentFolder() = folder;
}

std::filesystem::path MatchedCabinetProAU::responseFolder()
{
    std::lock_guard lock(contentMutex());
    return contentFolder() / MatchedCabinetProFiles::kFolderName;
}

void MatchedCabinetProAU::crossfadeText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    const double room = std::round(100.0 * value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f%% Cabinet / %.0f%% Room", 100.0 - room, room);
    text = buffer;
}

void MatchedCabinetProAU::volumeText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    double level = 30.0 * value - 21.0;
    // The default 0.7 lands a hair below 0 dB in float: shown as +0.0dB, not -0.0dB.
    if (std::fabs(level) < 0.05)
        level = 0.0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+5.1fdB", level);
    text = buffer;
}

void MatchedCabinetProAU::cabinetText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2.2f", 1.0 + 9.0 * value);
    text = buffer;
}

void MatchedCabinetProAU::createParameters()
{
    ComponentAudioBase::createParameters();
    m_cabinet.setOwner(m_owner);
    m_variation.setOwner(m_owner);

    ParameterBase* learn = addBoolParameter(&m_learn, "Learn", "LL", &ComponentAudioBase::boolDisplayText, true, false);
    addFloatParameter(&m_volume, "Volume", "MV", &volumeText, true, false);
    addFloatParameter(&m_crossfade, "X-Fade", "c", &crossfadeText, true, false);
    ParameterBase* cabinet = addIntParameter(&m_cabinet, "Cabinet", "Cab", &cabinetText, true, false);
    ParameterBase* variation =
        addBoolParameter(&m_variation, "Cab A/B", "V", &ComponentAudioBase::boolDisplayText, true, false);
    ParameterBase* stereo = addBoolParameter(&m_stereo, "Stereo", "st", &ComponentAudioBase::boolDisplayText, true, false);

    cabinet->clearFlags(ParameterBase::automatable | ParameterBase::modulatable);
    cabinet->setStepCount(kCabinetSteps);
    variation->addFlags(ParameterBase::binary);
    variation->clearFlags(ParameterBase::automatable);
    stereo->addFlags(ParameterBase::binary);
    stereo->clearFlags(ParameterBase::automatable | ParameterBase::modulatable);
    learn->addFlags(ParameterBase::binary | kLearnFlags);
    learn->clearFlags(ParameterBase::auto_save | ParameterBase::automatable | ParameterBase::modulatable);
}

void MatchedCabinetProAU::defineParameterDefaults()
{
    if (ParameterBase* p = findParameter("Cab"))
        p->setDefault(static_cast<int>(smallestOfferedCabinet()));
    if (ParameterBase* p = findParameter("c"))
        p->setDefault(0.2f);
    if (ParameterBase* p = findParameter("st"))
        p->setDefault(true);
    if (ParameterBase* p = findParameter("MV"))
        p->setDefault(0.7f);
}

void MatchedCabinetProAU::loadDefaultPreset()
{
    if (m_owner == nullptr || database() == nullptr)
        return;
    OVN::VLTR::DB::ComponentsDatabase* components = database()->componentsDatabase();
    OVN::VLTR::DB::LocalPresetsDB* presets = components != nullptr ? components->localPresets() : nullptr;
    if (presets == nullptr)
        return;
    if (presets->loadComponentPreset(m_owner, "User", "INIT"))
        return;
    if (presets->loadComponentPreset(m_owner, "Factory", "Jump"))
        return;
    presets->loadFirstComponentPreset(m_owner);
}

void MatchedCabinetProAU::setParamCabinet(int index)
{
    if (index == m_cabinetIndex)
        return;
    m_cabinetIndex = index;
    loadResponses();
}

void MatchedCabinetProAU::setParamCabinetVariation(bool variationB)
{
    if (variationB == m_variationB)
        return;
    m_variationB = variationB;
    loadResponses();
}

void MatchedCabinetProAU::loadResponses()
{
    const std::filesystem::path folder = responseFolder();
    const std::filesystem::path cabinetPath = MatchedCabinetProFiles::cabinetFile(folder, m_cabinetIndex, m_variationB);
    const std::filesystem::path roomPath = MatchedCabinetProFiles::roomFile(folder, m_cabinetIndex, m_variationB);
    if (cabinetPath.empty() || roomPath.empty())
        return; // an index outside the table loads nothing
    ++m_readAttempts;
    OVN::AB::AudioBlock cabinet, room;
    float cabinetRate = 0.0f, roomRate = 0.0f;
    // Anything unusable keeps the responses there are.
    if (!readResponse(cabinetPath, cabinet, cabinetRate) || !readResponse(roomPath, room, roomRate))
        return;
    dsp().setImpulseResponses(cabinet, cabinetRate, room, roomRate);
    ++m_loadCount;
}

bool MatchedCabinetProAU::handleTimerEvent(int32_t kind)
{
    if (kind != kTimerEvent)
        return false;
    Dsp& effect = dsp();
    if (effect.isCrossfaderChanged()) {
        effect.clearCrossfaderChanged();
        m_settleCounter = 0;
        m_settlePending = true;
    } else if (m_settlePending && ++m_settleCounter >= kSettleTicks) {
        effect.clearCrossfaderChanged();
        effect.requestImpulseResponseUpdate();
        m_settlePending = false;
    }
    return true;
}

} // namespace OVN::VLTR::COMP
