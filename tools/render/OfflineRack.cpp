#include "OfflineRack.h"

#include <algorithm>

#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/comp/ComponentDescriptor.h"
#include "engine/comp/AudioSystemData.h"
#include "engine/inout/InOutProcessorComp.h"
#include "engine/inout/InOutProcessorCompAU.h"
#include "module/ComponentTypeRegistration.h"

#include "components/cabinets/MatchedCabinetProAU.h"
#include "engine/audio/BackgroundService.h"

namespace vt_render {

using OVN::VLTR::COMP::Component;

OfflineRack::OfflineRack(float sampleRate, int32_t amplifierType, const std::filesystem::path& contentFolder)
    : m_sampleRate(sampleRate)
{
    OVN::VLTR::COMP::MatchedCabinetProAU::setContentFolder(contentFolder);
    OVN::VLTR::DB::registerAllComponentTypes(m_database);

    m_mainBus.buffers = {m_busMemory[0].data(), m_busMemory[1].data()};
    m_mixBus.buffers = {m_busMemory[2].data(), m_busMemory[3].data()};
    m_sideChainBus.buffers = {m_busMemory[4].data(), m_busMemory[5].data()};

    m_inOut.reset(m_database.createComponent(OVN::VLTR::COMP::InOutProcessorComp::kTypeId));
    prepareUnit(m_inOut.get());
    m_inOutAudio = m_inOut && m_inOut->hasAudio() ? dynamic_cast<OVN::VLTR::COMP::InOutProcessorCompAU*>(m_inOut->audio())
                                                   : nullptr;
    if (m_inOutAudio != nullptr)
        m_inOutAudio->processor().setChannelSets(m_mainBus, m_mixBus, m_sideChainBus);

    m_amplifier.reset(m_database.createComponent(amplifierType));
    prepareUnit(m_amplifier.get());
    if (m_amplifier && m_amplifier->wantsCompanions() && m_amplifier->companionCount() > 0) {
        m_cabinet.reset(m_database.createComponent(m_amplifier->companionTypeId(0)));
        prepareUnit(m_cabinet.get());
        if (m_cabinet)
            m_amplifier->configureCompanion(0, m_cabinet.get());
    }

    std::vector<Component*> walk;
    for (Component* unit : {m_amplifier.get(), m_cabinet.get()})
        if (unit != nullptr && unit->hasAudio())
            walk.push_back(unit);
    m_chain.build(walk, nullptr, m_mainBus);
    // Loaded while the units are still off, the responses are in place at the first block.
    settle();
    for (Component* unit : walk)
        unit->switchOn(false);
}

OfflineRack::~OfflineRack()
{
    m_chain.clearAudioStartedMarks();
    m_chain.clear();
}

void OfflineRack::prepareUnit(Component* unit)
{
    if (unit == nullptr)
        return;
    unit->createAudioObject();
    if (!unit->hasAudio())
        return;
    unit->audio()->createParameters();
    unit->activate();
    unit->audio()->prepare(m_sampleRate, kBlock);
    unit->audio()->resetParametersToDefaults();
}

std::string OfflineRack::chainDescription() const
{
    std::string text;
    for (const Component* unit : {m_amplifier.get(), m_cabinet.get()}) {
        if (unit == nullptr)
            continue;
        if (!text.empty())
            text += " -> ";
        const OVN::VLTR::COMP::ComponentDescriptor* descriptor = m_database.findDescriptor(unit->typeId());
        text += descriptor != nullptr ? descriptor->typeName() : std::to_string(unit->typeId());
        if (!unit->hasAudio())
            text += " (not built yet: passes the signal)";
    }
    return text;
}

bool OfflineRack::hasCabinet() const
{
    return m_cabinet && m_cabinet->hasAudio() && m_cabinet->audio()->processFunction() != nullptr;
}

void OfflineRack::settle()
{
    // No background worker runs here: the cabinet's pending response is built and loaded the
    // way the worker would.
    auto* service = m_cabinet ? dynamic_cast<OVN::VLTR::AUDIO::BackgroundService*>(m_cabinet->audio()) : nullptr;
    for (int pass = 0; service != nullptr && pass < kSettlePasses && service->runBackgroundStep(); ++pass) {
    }
}

void OfflineRack::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t frames)
{
    float* inputs[2] = {const_cast<float*>(inLeft), const_cast<float*>(inRight)};
    float* outputs[2] = {outLeft, outRight};
    OVN::VLTR::COMP::AudioSystemData span;
    span.inputs = inputs;
    span.inputCount = 2;
    span.outputs = outputs;
    span.outputCount = 2;
    span.spanLength = frames;
    if (m_inOutAudio != nullptr) {
        m_inOutAudio->processor().readInput(span, frames);
    } else {
        std::copy_n(inLeft, frames, m_mainBus.buffers[0]);
        std::copy_n(inRight, frames, m_mainBus.buffers[1]);
    }
    m_chain.runAudio(frames);
    if (m_inOutAudio != nullptr) {
        m_inOutAudio->processor().writeOutput(span, frames);
        m_inOutAudio->processor().control();
    } else {
        std::copy_n(m_mainBus.buffers[0], frames, outLeft);
        std::copy_n(m_mainBus.buffers[1], frames, outRight);
    }
    m_chain.runControl();
}

} // namespace vt_render
