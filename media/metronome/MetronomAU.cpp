#include "media/metronome/MetronomAU.h"

#include "engine/comp/Component.h"
#include "engine/comp/SignalRecord.h"
#include "engine/database/Database.h"
#include "engine/database/SoundDatabase.h"
#include "engine/parameters/Parameter.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/tools/LookupHelpers.h"
#include "platform/Stream.h"
#include "platform/xml/XmlValues.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace OVN::VLTR::COMP {

namespace {

// Flag words of the metronome's parameters; the ownership bits stay as the framework set them.
constexpr uint32_t kPowerFlags = 0x2B45;
constexpr uint32_t kSwitchFlags = 0x2A45; // "Sn", "Mu"
constexpr uint32_t kTapFlags = 0x0A43;
constexpr uint32_t kTempoFlags = 0x2B04;
constexpr uint32_t kVolumeFlags = 0x2B44;
// Below this gain the volume shows as silence.
constexpr float kSilentGain = 1e-5f;

std::filesystem::path& contentFolderSetting()
{
    static std::filesystem::path folder;
    return folder;
}

void setFlagWord(ParameterBase* parameter, uint32_t word)
{
    const uint32_t ownership = parameter->flags() & (ParameterBase::owns_adaptor | ParameterBase::owns_converter);
    parameter->setFlags(word | ownership);
}

void tempoText(float normalized, std::string& text, ParameterOwner*)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2.2f", 10.0 * double(normalized));
    text = buffer;
}

void volumeText(float normalized, std::string& text, ParameterOwner*)
{
    const float gain = MetronomAudioData::volumeGain(normalized);
    if (gain < kSilentGain) {
        text = "-Inf dB";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+5.1fdB", 20.0 * std::log10(double(gain)));
    text = buffer;
}

void processMetronome(void* effect, int32_t frames, const SignalRecord& record)
{
    auto* data = static_cast<MetronomAudioData*>(effect);
    float* left = record.buffers.empty() ? nullptr : record.buffers[0];
    float* right = record.buffers.size() > 1 ? record.buffers[1] : left;
    data->setOutputChannels(left, right);
    data->processClicks(frames);
}

void noControl(void*) {}

std::string decimal(int32_t value)
{
    return std::to_string(value);
}

// printf's "%f" text, with a point whatever the host's locale.
std::string formatted(float value)
{
    std::string text;
    OVN::XML::assignFloat(text, value);
    return text;
}

bool existsAsFile(const std::filesystem::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

MetronomAU::MetronomAU()
{
    m_effect.setClickState(&m_clicks);
}

MetronomAU::~MetronomAU()
{
    // The parameters' adaptors are members: the parameters go before them.
    m_parameters.clear();
    m_effect.setClickState(nullptr);
}

void MetronomAU::setContentFolder(const std::filesystem::path& folder)
{
    contentFolderSetting() = folder;
}

std::filesystem::path MetronomAU::contentFolder()
{
    return contentFolderSetting();
}

void MetronomAU::attach()
{
    ComponentAudio<MetronomAudioData>::attach();
    adopt(&m_effect);
}

void MetronomAU::createParameters()
{
    ComponentAudioBase::createParameters();
    if (ParameterBase* power = findParameter("Pwr")) {
        setFlagWord(power, kPowerFlags);
        power->setNumericKey(kPowerKey);
    }
    setFlagWord(addBoolParameter(&m_sync, "Sync", "Sn", &boolDisplayText, true, false), kSwitchFlags);
    setFlagWord(addBoolParameter(&m_tap, "Tap", "Tp", &boolDisplayText, false, false), kTapFlags);
    setFlagWord(addFloatParameter(&m_tempo, "Tempo", "Tmp", &tempoText, true, false), kTempoFlags);
    setFlagWord(addBoolParameter(&m_mute, "Mute", "Mu", &boolDisplayText, true, false), kSwitchFlags);
    setFlagWord(addFloatParameter(&m_volume, "Volume", "Vl", &volumeText, true, false), kVolumeFlags);
    loadDefaultClicks();
}

void MetronomAU::defineParameterDefaults()
{
    findParameter("Mu")->setDefault(true);
    findParameter("Tmp")->setDefault(120.0f);
    findParameter("Sn")->setDefault(true);
}

ProcessFunction MetronomAU::processFunction()
{
    return &processMetronome;
}

ControlFunction MetronomAU::controlFunction()
{
    return &noControl;
}

void MetronomAU::linkRackUnits()
{
    // The metronome is its DSP object's owner: the click engine reaches its samples and the
    // rack's clock through this binding.
    m_effect.setClickState(&m_clicks);
    bool sync = true;
    if (ParameterBase* parameter = findParameter("Sn"))
        parameter->getValue(sync);
    m_effect.setSync(sync);
}

void MetronomAU::prepare(float sampleRate, int32_t blockSize)
{
    ComponentAudio<MetronomAudioData>::prepare(sampleRate, blockSize);
    std::filesystem::path first;
    std::filesystem::path second;
    {
        std::lock_guard lock(m_clicks.sampleMutex);
        m_clicks.decodedRate = sampleRate;
        first = m_clicks.firstClickPath;
        second = m_clicks.secondClickPath;
    }
    // The loaders take the sample mutex themselves.
    if (existsAsFile(first))
        m_effect.loadFirstClickFile(first);
    if (existsAsFile(second))
        m_effect.loadSecondClickFile(second);
}

void MetronomAU::loadDefaultClicks()
{
    const std::filesystem::path root = contentFolder();
    if (root.empty())
        return;
    const std::filesystem::path folder = root / kContentSubfolder;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    const std::filesystem::path first = folder / kFirstClickName;
    const std::filesystem::path second = folder / kSecondClickName;
    if (existsAsFile(first))
        m_effect.loadFirstClickFile(first);
    if (existsAsFile(second))
        m_effect.loadSecondClickFile(second);
}

bool MetronomAU::isGlobal() const
{
    DB::Database* db = m_effect.database();
    return db != nullptr && db->soundDatabase() != nullptr && db->soundDatabase()->globalMetronome();
}

void MetronomAU::nameSignatureFromTable()
{
    const auto& table = TimeSignatureTable();
    for (const TimeSignature& entry : table) {
        if (sameTimeSignature(entry, m_effect.signature())) {
            TimeSignature named = m_effect.signature();
            named.name = entry.name;
            m_effect.setSignature(named);
            return;
        }
    }
}

void MetronomAU::applyPresetSignature(const TimeSignature& values)
{
    const auto& table = TimeSignatureTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (!sameTimeSignature(table[i], values))
            continue;
        if (!isGlobal()) {
            m_effect.setSignature(table[i]);
            m_effect.recomputeInterval();
        }
        m_effect.setTableIndex(int32_t(i));
        return;
    }
}

void MetronomAU::writeXml(OVN::XML::Node component)
{
    const TimeSignature& signature = m_effect.signature();
    OVN::XML::Node state;
    component.appendChild(kStateElement, nullptr, &state);
    state.setAttribute("under", decimal(signature.under));
    state.setAttribute("upper", decimal(signature.upper));
    state.setAttribute("click-bitmask", decimal(int32_t(signature.clickMask)));
    state.setAttribute("name", signature.name);
    state.setAttribute("click-file", m_effect.clickFilePath().string());
    state.setAttribute("clack-file", m_effect.clackFilePath().string());
    state.setAttribute("multiple", formatted(signature.multiple));
    state.setAttribute("silence-bitmask", decimal(int32_t(signature.silenceMask)));
    ComponentAudio<MetronomAudioData>::writeXml(state);
}

void MetronomAU::readXml(OVN::XML::Node component)
{
    OVN::XML::Node state;
    OVN::GP::XML::findChildElement(kStateElement, component, state);
    if (state.isNull())
        return;
    TimeSignature signature = m_effect.signature();
    std::string text;
    if (state.getAttribute("under", text))
        signature.under = OVN::XML::toInt(text);
    if (state.getAttribute("upper", text))
        signature.upper = OVN::XML::toInt(text);
    if (state.getAttribute("click-bitmask", text))
        signature.clickMask = OVN::XML::toUInt(text);
    if (state.getAttribute("click-file", text) && !text.empty())
        m_effect.loadFirstClickFile(std::filesystem::path(text));
    if (state.getAttribute("clack-file", text) && !text.empty())
        m_effect.loadSecondClickFile(std::filesystem::path(text));
    if (state.getAttribute("multiple", text))
        signature.multiple = OVN::XML::toFloat(text);
    if (state.getAttribute("silence-bitmask", text))
        signature.silenceMask = uint32_t(OVN::XML::toInt(text));
    m_effect.setSignature(signature);
    ComponentAudio<MetronomAudioData>::readXml(state);
    setEnableAutomation(true);
    nameSignatureFromTable();
    // The stored sync state is not kept on this path.
    if (ParameterBase* sync = findParameter("Sn"))
        sync->setValue(true);
    m_effect.recomputeInterval();
}

void MetronomAU::writeBinary(OVN::GP::Stream& stream)
{
    ComponentAudio<MetronomAudioData>::writeBinary(stream);
    std::lock_guard lock(m_clicks.sampleMutex);
    const TimeSignature& signature = m_effect.signature();
    DB::ChunkBlockWrite block(stream, kStateVersion);
    block.write(uint32_t(signature.under));
    block.write(uint32_t(signature.upper));
    block.write(signature.clickMask);
    block.write(signature.name);
    block.write(m_clicks.firstClickPath.string());
    block.write(m_clicks.secondClickPath.string());
    block.write(signature.multiple);
    block.write(signature.silenceMask);
    block.write(uint8_t(1));
    block.close();
}

bool MetronomAU::readBinary(OVN::GP::Stream& stream)
{
    if (!ComponentAudio<MetronomAudioData>::readBinary(stream))
        return false;
    bool markerRead = false;
    {
        DB::ChunkBlockRead block(stream);
        const DB::ChunkBlockRead::Decoder decoder = block.version() == kUtf16StateVersion
                                                        ? &OVN::GP::Stream::readUtf16String
                                                        : &OVN::GP::Stream::readString;
        TimeSignature signature = m_effect.signature();
        uint32_t under = uint32_t(signature.under);
        uint32_t upper = uint32_t(signature.upper);
        block.read(under);
        block.read(upper);
        block.read(signature.clickMask);
        signature.under = int32_t(under);
        signature.upper = int32_t(upper);
        std::string text;
        block.readString(text, decoder); // the name follows from the table
        text.clear();
        if (block.readString(text, decoder) && !text.empty())
            m_effect.loadFirstClickFile(std::filesystem::path(text));
        text.clear();
        if (block.readString(text, decoder) && !text.empty())
            m_effect.loadSecondClickFile(std::filesystem::path(text));
        block.read(signature.multiple);
        block.read(signature.silenceMask);
        const int32_t before = block.count();
        uint8_t marker = 0;
        block.read(marker);
        markerRead = block.isValid() && block.count() < before;
        m_effect.setSignature(signature);
        nameSignatureFromTable();
    }
    if (!markerRead) {
        if (ParameterBase* sync = findParameter("Sn"))
            sync->setValue(true);
    }
    m_effect.recomputeInterval();
    return true;
}

} // namespace OVN::VLTR::COMP
