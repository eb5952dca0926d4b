#pragma once
// The AAX data model of one plug-in instance: at effect init it finds the channel
// configuration the host chose, creates the plug-in engine with its instrument, builds the
// master bypass parameter and feeds the render context's two data-in ports (bypass and the
// engine pointer). It owns the engine. Host main thread.

#include "aax/HostParameterLink.h"
#include "sys/aax/AAX_CEffectParameters.h"

#include <memory>

namespace OVN::AB {
class InterfaceAAX;
}

namespace OVN::AAX {

class Parameters : public AAX_CEffectParameters, public OVN::AB::HostParameterLink {
public:
    // The pseudo parameter whose packet carries the engine pointer.
    static constexpr const char* kEnginePacketID = "Plug";

    Parameters();
    // Stops and deletes the engine (with its instrument) before the parameters go.
    ~Parameters() override;

    AAX_Result TimerWakeup() override;

    OVN::AB::InterfaceAAX* engine() const { return m_engine.get(); }
    // The engine pointer as an 8-byte packet.
    AAX_Result postEnginePointer(AAX_CPacket& packet);

    // HostParameterLink.
    AAX_IParameter* slotParameter(uint32_t slot) override;
    void reportSlotValue(uint32_t slot, float value) override;
    void updateSlotFromEngine(uint32_t slot, float value) override;
    uint32_t slotHighlightColour(uint32_t slot) override;
    AAX_IController* hostController() override { return Controller(); }

protected:
    AAX_Result EffectInit() override;

private:
    std::unique_ptr<OVN::AB::InterfaceAAX> m_engine;
};

} // namespace OVN::AAX
