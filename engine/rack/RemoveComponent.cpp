#include "engine/rack/RemoveComponent.h"

#include "engine/comp/Component.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"

namespace OVN::VLTR::DB {

bool RemoveComponent::prepare()
{
    m_state.presetName = m_unit->presetName();
    m_bank = m_unit->presetBankName();
    OVN::XML::Document document;
    OVN::XML::Node root;
    if (!document.create("component-preset") || !document.getRoot(root))
        return true;
    root.setAttribute("preset-name", m_unit->presetName());
    m_unit->writePresetXml(root);
    OVN::GP::MemoryStream stream;
    stream.setByteOrder(OVN::GP::kByteOrderNative);
    stream.memory().openOwned(OVN::GP::kModeReadWrite, 0, 1024);
    if (document.write(stream, true)) {
        const OVN::GP::MemoryStorage& memory = stream.memory();
        m_state.chunk.assign(memory.data(), memory.data() + memory.position());
    }
    return true;
}

bool RemoveComponent::execute(bool forward, int /*reason*/)
{
    manipulate(!forward);
    // A container's children carry its state; they come back with it.
    if (!forward && !m_unit->isContainer() && !m_state.chunk.empty())
        m_unit->restorePreset(m_state);
    return true;
}

} // namespace OVN::VLTR::DB
