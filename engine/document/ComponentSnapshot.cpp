#include "engine/document/ComponentSnapshot.h"

#include "engine/audio/Rack.h"
#include "engine/comp/Component.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/database/Rack.h"
#include "platform/MemoryStream.h"

#include <mutex>
#include <shared_mutex>

namespace OVN::VLTR::DB {

ComponentSnapshot::ComponentSnapshot(OVN::VLTR::COMP::Component* component)
    : UndoCommand(kLabel), m_component(component)
{
}

ComponentSnapshot::~ComponentSnapshot() = default;

bool ComponentSnapshot::execute(bool /*forward*/, int /*reason*/)
{
    Rack* rack = m_component->getRackDatabase();
    std::shared_lock<OVN::VLTR::DB::DocumentLock> document;
    if (rack != nullptr)
        document = std::shared_lock<OVN::VLTR::DB::DocumentLock>(rack->documentLock());

    auto state = std::make_unique<OVN::GP::MemoryStream>();
    state->setByteOrder(OVN::GP::kByteOrderNative);
    state->memory().openOwned(OVN::GP::kModeReadWrite, 0, kStreamStep);
    try {
        m_component->writeBinary(*state);
    } catch (const ChunkBlockError&) {
        // A state that could not be written whole is not worth restoring later.
        state.reset();
    }

    if (m_state != nullptr) {
        m_state->storage()->seek(0, OVN::GP::kSeekStart);
        std::unique_lock<std::recursive_mutex> processing;
        if (rack != nullptr && rack->audioRack() != nullptr)
            processing = rack->audioRack()->lockProcessing();
        m_component->readBinary(*m_state);
        m_state.reset();
    }
    m_state = std::move(state);
    return true;
}

bool ComponentSnapshot::discard()
{
    m_state.reset();
    return true;
}

} // namespace OVN::VLTR::DB
