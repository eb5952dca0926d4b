#pragma once
// The instrument: here, the sound information of what is currently loaded (its edit buffer),
// the listeners told of every change to it, and the undoable command that changes it. All of
// it runs on the user-interface thread; the audio thread never touches the edit buffer.

#include "sound/info/VTSoundInfo.h"
#include "sound/undo/UndoCommand.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace OVN::PM {
class UndoSubscriber;
}

namespace OVN::VLTR::AUDIO {

class VellatoneInstrument {
public:
    using SoundInfoListener = std::function<void(PM::PRS::VTSoundInfo)>;

    // The command behind an undoable change of the edit buffer: it holds the other record and
    // swaps it with the edit buffer on every execution (do, undo and redo alike). Never merged.
    class SetEditBufferSoundInfoCmd : public PM::UndoCommand {
    public:
        SetEditBufferSoundInfoCmd(VellatoneInstrument& instrument, const PM::PRS::VTSoundInfo& info)
            : m_instrument(instrument), m_info(info)
        {
        }
        // Swaps and notifies the listeners; always succeeds.
        bool execute(bool forward, int reason) override;

    private:
        VellatoneInstrument& m_instrument;
        PM::PRS::VTSoundInfo m_info;
    };

    // undoSubscriber: the root database's undo subscriber, through which user edits of the
    // sound information become undo steps.
    explicit VellatoneInstrument(PM::UndoSubscriber* undoSubscriber);
    VellatoneInstrument(const VellatoneInstrument&) = delete;
    VellatoneInstrument& operator=(const VellatoneInstrument&) = delete;

    const PM::PRS::VTSoundInfo& editBuffer() const { return m_editBuffer; }
    // Replaces the edit buffer (every field) and notifies the listeners; not undoable.
    void setEditBufferSoundInfo(const PM::PRS::VTSoundInfo& info);
    // The same as one undo step labelled "Set Sound Info".
    void setEditBufferSoundInfoUndoable(const PM::PRS::VTSoundInfo& info);

    // Calls every listener in key order with its own copy of the edit buffer. A listener may
    // set the sound information again from inside its call (the lock is recursive) but must
    // not add or remove listeners there. An empty listener raises boost::bad_function_call.
    void notifySoundInfoListeners();
    void addSoundInfoListener(uintptr_t key, SoundInfoListener listener);
    void removeSoundInfoListener(uintptr_t key);

private:
    PM::UndoSubscriber* m_undoSubscriber;
    PM::PRS::VTSoundInfo m_editBuffer;
    std::recursive_mutex m_soundInfoMutex;
    std::map<uintptr_t, SoundInfoListener> m_soundInfoListeners;
};

} // namespace OVN::VLTR::AUDIO
