#include "engine/instrument/VellatoneInstrument.h"

#include "sound/undo/UndoSubscriber.h"
#include "sound/undo/UndoTransactionScope.h"

#include <boost/function/function_base.hpp>

#include <memory>
#include <utility>

namespace OVN::VLTR::AUDIO {

namespace {

constexpr const char* kSetSoundInfoLabel = "Set Sound Info";

} // namespace

bool VellatoneInstrument::SetEditBufferSoundInfoCmd::execute(bool, int)
{
    PM::PRS::VTSoundInfo previous = m_instrument.m_editBuffer;
    m_instrument.m_editBuffer = m_info;
    m_instrument.notifySoundInfoListeners();
    m_info = std::move(previous);
    return true;
}

VellatoneInstrument::VellatoneInstrument(PM::UndoSubscriber* undoSubscriber)
    : m_undoSubscriber(undoSubscriber)
{
}

void VellatoneInstrument::setEditBufferSoundInfo(const PM::PRS::VTSoundInfo& info)
{
    m_editBuffer = info;
    notifySoundInfoListeners();
}

void VellatoneInstrument::setEditBufferSoundInfoUndoable(const PM::PRS::VTSoundInfo& info)
{
    if (m_undoSubscriber == nullptr) {
        // Without an undo history there is no step to record: the change still happens.
        setEditBufferSoundInfo(info);
        return;
    }
    PM::UndoTransactionScope scope(m_undoSubscriber, kSetSoundInfoLabel);
    m_undoSubscriber->executeCommand(std::make_unique<SetEditBufferSoundInfoCmd>(*this, info));
}

void VellatoneInstrument::notifySoundInfoListeners()
{
    std::lock_guard<std::recursive_mutex> lock(m_soundInfoMutex);
    for (auto& [key, listener] : m_soundInfoListeners) {
        if (!listener)
            throw boost::bad_function_call();
        listener(m_editBuffer);
    }
}

void VellatoneInstrument::addSoundInfoListener(uintptr_t key, SoundInfoListener listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_soundInfoMutex);
    m_soundInfoListeners[key] = std::move(listener);
}

void VellatoneInstrument::removeSoundInfoListener(uintptr_t key)
{
    std::lock_guard<std::recursive_mutex> lock(m_soundInfoMutex);
    m_soundInfoListeners.erase(key);
}

} // namespace OVN::VLTR::AUDIO
