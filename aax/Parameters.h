#pragma once
// The AAX data model of one plug-in instance: at effect init it finds the channel
// configuration the host chose, creates the plug-in engine with its instrument, builds the
// master bypass parameter and feeds the render context's two data-in ports (bypass and the
// engine pointer), one AAX parameter per host-automation slot after it, and the single
// parameter chunk that carries the instrument's whole state. It owns the engine. Host main
// thread.

#include "aax/HostParameterLink.h"
#include "sys/aax/AAX_CEffectParameters.h"

#include <cstdint>
#include <memory>

namespace OVN::AB {
class InterfaceAAX;
}

namespace OVN::AAX {

class Parameter;

class Parameters : public AAX_CEffectParameters, public OVN::AB::HostParameterLink {
public:
    // The pseudo parameter whose packet carries the engine pointer.
    static constexpr const char* kEnginePacketID = "Plug";
    // The one chunk: id, record version, name, and its log channel.
    static constexpr uint32_t kChunkVersion = 1;
    static constexpr const char* kChunkName = "plug settings";
    static constexpr const char* kChunkLogChannel = "AAX.Parameters.Chunk";

    Parameters();
    // Stops and deletes the engine (with its instrument) before the parameters go.
    ~Parameters() override;

    AAX_Result TimerWakeup() override;
    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;

    // The chunk operations.
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
    // Fails when the chunk's data size is 0 or the instrument could not restore it.
    AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
    // Equal when the chunk holds the state the instance would write now, the time of writing
    // aside. Within five seconds after a copy the copied state stands for the current one.
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;

    // The identifier of the AAX parameter of a host slot, or null.
    const char* parameterIdentifier(uint32_t slot) const;
    // The engine's offline state; false without an engine.
    bool isOffline() const;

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
    Parameter* parameterOfSlot(uint32_t slot) const;

    std::unique_ptr<OVN::AB::InterfaceAAX> m_engine;
    // The size the latest size request returned; the chunk copy gives this much.
    mutable int32_t m_chunkSize = 0;
};

} // namespace OVN::AAX
