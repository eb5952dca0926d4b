#pragma once
// Undo records of rack parameters: each knows one parameter and one value and swaps the
// parameter's value with its own on every undo and redo. ParameterUndoRecordNoDo records a
// finished edit (the value before the gesture; its first execution does nothing);
// ParameterUndoRecord sets a value as an undoable command (it swaps on its first execution
// too). Created and executed on the user-interface thread.

#include "sound/undo/UndoCommand.h"

#include <type_traits>

namespace OVN::VLTR::COMP {
class ParameterBase;
}

namespace OVN::VLTR::GUI {

class ParameterUndoRecordBase : public OVN::PM::UndoCommand {
public:
    static constexpr int kMergeKind = 17268;

    // Labels the record "<unit type name> <parameter name>".
    explicit ParameterUndoRecordBase(OVN::VLTR::COMP::ParameterBase* parameter);

    bool execute(bool forward, int reason) override;
    bool prepare() override { return true; }
    bool discard() override { return true; }
    bool isMergeable() const override { return true; }
    // True for another parameter record with the same label over the same parameter.
    bool canMergeWith(const OVN::PM::UndoCommand& other) const override;
    int mergeKind() const override { return kMergeKind; }

    OVN::VLTR::COMP::ParameterBase* parameter() const { return m_parameter; }

protected:
    OVN::VLTR::COMP::ParameterBase* m_parameter;
};

template <class T>
class ParameterUndoRecordNoDo : public ParameterUndoRecordBase {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int> || std::is_same_v<T, bool>);

public:
    ParameterUndoRecordNoDo(OVN::VLTR::COMP::ParameterBase* parameter, T value)
        : ParameterUndoRecordBase(parameter), m_value(value)
    {
    }

    // Nothing on the first execution; a swap on undo and redo.
    bool execute(bool forward, int reason) override;

    T value() const { return m_value; }

protected:
    void swap();

    T m_value;
};

template <class T>
class ParameterUndoRecord : public ParameterUndoRecordNoDo<T> {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, bool>);

public:
    // value: the value the parameter is to take.
    ParameterUndoRecord(OVN::VLTR::COMP::ParameterBase* parameter, T value)
        : ParameterUndoRecordNoDo<T>(parameter, value)
    {
    }

    // A swap on every execution.
    bool execute(bool forward, int reason) override;
};

extern template class ParameterUndoRecordNoDo<float>;
extern template class ParameterUndoRecordNoDo<int>;
extern template class ParameterUndoRecordNoDo<bool>;
extern template class ParameterUndoRecord<float>;
extern template class ParameterUndoRecord<bool>;

} // namespace OVN::VLTR::GUI
