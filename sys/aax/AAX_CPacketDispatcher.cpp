#include "sys/aax/AAX_CPacketDispatcher.h"

#include "sys/aax/AAX_CParameterManager.h"
#include "sys/aax/AAX_IController.h"
#include "sys/aax/AAX_IParameter.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller, AAX_CParameterManager* parameters) {
    m_controller = controller;
    m_parameters = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex field) {
    if (identifier == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    std::string id = identifier;
    return RegisterPacket(identifier, field, [this, id](AAX_CPacket& packet) { return PostDefault(id, packet); });
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex field, Handler handler) {
    if (identifier == nullptr || !handler)
        return AAX_ERROR_NULL_OBJECT;
    m_entries.push_back(Entry{identifier, AAX_CPacket(field), std::move(handler)});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID identifier, bool dirty) {
    if (identifier == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    for (Entry& entry : m_entries)
        if (entry.identifier == identifier)
            entry.packet.SetDirty(dirty);
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
    if (m_controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_SUCCESS;
    for (Entry& entry : m_entries) {
        if (!entry.packet.IsDirty())
            continue;
        const AAX_Result filled = entry.handler(entry.packet);
        if (filled != AAX_SUCCESS) {
            result = filled;
            continue;
        }
        const AAX_Result posted = m_controller->PostPacket(entry.packet.GetID(), entry.packet.Data(), entry.packet.GetSize());
        if (posted != AAX_SUCCESS)
            result = posted;
        else
            entry.packet.SetDirty(false);
    }
    return result;
}

AAX_Result AAX_CPacketDispatcher::PostDefault(const std::string& identifier, AAX_CPacket& packet) const {
    const AAX_IParameter* parameter = m_parameters != nullptr ? m_parameters->GetParameterByID(identifier.c_str()) : nullptr;
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    bool flag = false;
    if (parameter->GetValueAsBool(&flag))
        *packet.GetPtr<int32_t>() = flag ? 1 : 0;
    else
        *packet.GetPtr<float>() = float(parameter->GetNormalizedValue());
    return AAX_SUCCESS;
}
