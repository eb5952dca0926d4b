#pragma once
// The undo step that opens (suppress true) or closes (false) a bracket around a bulk edit of
// the document rack: while a bracket is open the audio graph is not rebuilt; the step that
// brings the open count back to 0 rebuilds it, on do, undo and redo alike, so an undone or
// redone edit rebuilds once. User-interface thread.

#include "sound/undo/UndoCommand.h"

namespace OVN::VLTR::DB {

class Rack;

class SurpressCompilation : public OVN::PM::UndoCommand {
public:
    SurpressCompilation(Rack* rack, bool suppress) : UndoCommand("Suppress Compilation"), m_rack(rack), m_suppress(suppress)
    {
    }

    bool prepare() override { return true; }
    bool discard() override { return true; }
    bool execute(bool forward, int reason) override;

    bool suppresses() const { return m_suppress; }

private:
    Rack* m_rack;
    bool m_suppress;
};

} // namespace OVN::VLTR::DB
