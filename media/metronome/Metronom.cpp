#include "media/metronome/Metronom.h"

#include "engine/parameters/ParameterBase.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/tools/LookupHelpers.h"
#include "media/metronome/MetronomAU.h"
#include "platform/Stream.h"
#include "platform/xml/XmlValues.h"

#include <cstdio>
#include <string>

namespace OVN::VLTR::COMP {

namespace {

std::string unsignedText(uint32_t value)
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

// A missing attribute counts as 0.
std::string attributeOrZero(OVN::XML::Node node, const char* name)
{
    std::string text;
    return node.getAttribute(name, text) ? text : std::string("0");
}

} // namespace

Metronom::Metronom()
{
    // The rack hides its fixed units itself; a new metronome opens in the mid view.
    m_viewMode = m_storedViewMode = kViewMid;
}

ComponentAudioBase* Metronom::createAudio()
{
    return new MetronomAU();
}

MetronomAU* Metronom::binding() const
{
    return dynamic_cast<MetronomAU*>(audio());
}

void Metronom::writePresetPartXml(OVN::XML::Node node)
{
    MetronomAU* au = binding();
    if (au == nullptr)
        return;
    const TimeSignature& signature = au->dsp().signature();
    OVN::XML::Node part;
    node.appendChild(kPresetPartElement, nullptr, &part);
    part.setAttribute("under", std::to_string(signature.under));
    part.setAttribute("upper", std::to_string(signature.upper));
    part.setAttribute("click-clack-bit-mask", unsignedText(signature.clickMask));
    part.setAttribute("multiple", formatted(signature.multiple));
    part.setAttribute("silence-bit-mask", unsignedText(signature.silenceMask));
    if (ParameterBase* tempo = au->findParameter("Tmp"))
        tempo->writeXml(part);
}

void Metronom::readPresetPartXml(OVN::XML::Node node)
{
    OVN::XML::Node part;
    OVN::GP::XML::findChildElement(kPresetPartElement, node, part);
    if (part.isNull())
        return;
    MetronomAU* au = binding();
    if (au == nullptr)
        return;
    ParameterBase* tempo = au->findParameter("Tmp");
    float liveTempo = 120.0f;
    if (tempo != nullptr) {
        tempo->getValue(liveTempo);
        OVN::XML::Node first = part;
        if (first.toFirstChildElement()) {
            au->dsp().setReadingPreset(true);
            tempo->readXml(first);
            au->dsp().setReadingPreset(false);
        }
    }
    TimeSignature values;
    values.under = OVN::XML::toInt(attributeOrZero(part, "under"));
    values.upper = OVN::XML::toInt(attributeOrZero(part, "upper"));
    values.clickMask = OVN::XML::toUInt(attributeOrZero(part, "click-clack-bit-mask"));
    values.multiple = OVN::XML::toFloat(attributeOrZero(part, "multiple"));
    values.silenceMask = OVN::XML::toUInt(attributeOrZero(part, "silence-bit-mask"));
    if (au->isGlobal() && tempo != nullptr)
        tempo->setValue(liveTempo);
    au->applyPresetSignature(values);
}

void Metronom::writeExtraChunk(OVN::GP::Stream& stream)
{
    MetronomAU* au = binding();
    OVN::VLTR::DB::ChunkBlockWrite block(stream, kPresetPartVersion);
    if (au != nullptr) {
        if (ParameterBase* tempo = au->findParameter("Tmp"))
            tempo->writeBinary(stream);
        const TimeSignature& signature = au->dsp().signature();
        block.write(uint32_t(signature.under));
        block.write(uint32_t(signature.upper));
        block.write(signature.clickMask);
        block.write(signature.multiple);
        block.write(signature.silenceMask);
    }
    block.close();
}

void Metronom::readExtraChunk(OVN::GP::Stream& stream, int32_t version)
{
    if (version < 2)
        return;
    OVN::VLTR::DB::ChunkBlockRead block(stream);
    MetronomAU* au = binding();
    if (au == nullptr || !block.isValid())
        return;
    ParameterBase* tempo = au->findParameter("Tmp");
    float liveTempo = 120.0f;
    if (tempo != nullptr) {
        tempo->getValue(liveTempo);
        au->dsp().setReadingPreset(true);
        tempo->readBinary(stream);
        au->dsp().setReadingPreset(false);
    }
    uint32_t under = 0, upper = 0, clickMask = 0, silenceMask = 0;
    float multiple = 0.0f;
    block.read(under);
    block.read(upper);
    block.read(clickMask);
    block.read(multiple);
    block.read(silenceMask);
    TimeSignature values;
    values.under = int32_t(under);
    values.upper = int32_t(upper);
    values.clickMask = clickMask;
    values.multiple = multiple;
    values.silenceMask = silenceMask;
    if (au->isGlobal() && tempo != nullptr)
        tempo->setValue(liveTempo);
    au->applyPresetSignature(values);
}

} // namespace OVN::VLTR::COMP
