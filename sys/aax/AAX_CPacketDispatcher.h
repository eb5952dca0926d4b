#pragma once
// Turns parameter changes into packets for the render context's data-in ports: each
// registered packet names a parameter and a field; when the parameter changes, its handler
// fills the packet and the dispatcher posts it through the host controller. Main thread.

#include "sys/aax/AAX.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

class AAX_IController;
class AAX_CParameterManager;

class AAX_CPacket {
public:
    static constexpr uint32_t kCapacity = 16;

    explicit AAX_CPacket(AAX_CFieldIndex field) : m_field(field) {}

    // The packet's data as T; the size becomes sizeof(T).
    template <class T>
    T* GetPtr() {
        static_assert(sizeof(T) <= kCapacity);
        m_size = sizeof(T);
        return reinterpret_cast<T*>(m_data);
    }
    void SetSize(uint32_t size) { m_size = size <= kCapacity ? size : kCapacity; }
    uint32_t GetSize() const { return m_size; }
    const void* Data() const { return m_data; }
    AAX_CFieldIndex GetID() const { return m_field; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    AAX_CFieldIndex m_field;
    bool m_dirty = true;
    uint32_t m_size = 0;
    alignas(8) unsigned char m_data[kCapacity] = {};
};

class AAX_CPacketDispatcher {
public:
    using Handler = std::function<AAX_Result(AAX_CPacket&)>;

    void Initialize(AAX_IController* controller, AAX_CParameterManager* parameters);
    // The default handler posts the parameter's value: a boolean parameter as a 4-byte integer
    // (1 true, 0 false), any other as its normalised value in a 4-byte float.
    AAX_Result RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex field);
    AAX_Result RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex field, Handler handler);
    // Marks the packets of that parameter for the next dispatch.
    AAX_Result SetDirty(AAX_CParamID identifier, bool dirty = true);
    // Fills and posts every dirty packet.
    AAX_Result Dispatch();
    size_t PacketCount() const { return m_entries.size(); }

private:
    AAX_Result PostDefault(const std::string& identifier, AAX_CPacket& packet) const;

    struct Entry {
        std::string identifier;
        AAX_CPacket packet;
        Handler handler;
    };
    AAX_IController* m_controller = nullptr;
    AAX_CParameterManager* m_parameters = nullptr;
    std::vector<Entry> m_entries;
};
