#include "engine/parameters/ParameterUndoRecord.h"

#include "engine/comp/Component.h"
#include "engine/parameters/ParameterBase.h"

namespace OVN::VLTR::GUI {

namespace {

std::string recordLabel(const OVN::VLTR::COMP::ParameterBase* parameter)
{
    const auto* unit = dynamic_cast<const OVN::VLTR::COMP::Component*>(parameter->owner());
    const char* typeName = unit != nullptr ? unit->typeName() : nullptr;
    if (typeName == nullptr)
        return parameter->name();
    return std::string(typeName) + " " + parameter->name();
}

} // namespace

ParameterUndoRecordBase::ParameterUndoRecordBase(OVN::VLTR::COMP::ParameterBase* parameter)
    : UndoCommand(recordLabel(parameter)), m_parameter(parameter)
{
}

bool ParameterUndoRecordBase::execute(bool /*forward*/, int /*reason*/)
{
    return true;
}

bool ParameterUndoRecordBase::canMergeWith(const OVN::PM::UndoCommand& other) const
{
    if (other.mergeKind() != kMergeKind || other.label() != label())
        return false;
    const auto* record = dynamic_cast<const ParameterUndoRecordBase*>(&other);
    return record != nullptr && record->m_parameter == m_parameter;
}

template <class T>
void ParameterUndoRecordNoDo<T>::swap()
{
    const T old = m_value;
    T current{};
    m_parameter->getValue(current);
    m_value = current;
    m_parameter->setValue(old);
}

template <class T>
bool ParameterUndoRecordNoDo<T>::execute(bool /*forward*/, int reason)
{
    if (reason != OVN::PM::UndoCommand::kFirstExecution)
        swap();
    return true;
}

template <class T>
bool ParameterUndoRecord<T>::execute(bool /*forward*/, int /*reason*/)
{
    this->swap();
    return true;
}

template class ParameterUndoRecordNoDo<float>;
template class ParameterUndoRecordNoDo<int>;
template class ParameterUndoRecordNoDo<bool>;
template class ParameterUndoRecord<float>;
template class ParameterUndoRecord<bool>;

} // namespace OVN::VLTR::GUI
