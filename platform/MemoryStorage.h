#pragma once
// A storage over a block of memory: either the caller's block (fixed size) or an owned
// block that grows in whole steps or by a factor. Blocks stay below 4 GiB. Used by one
// thread at a time.

#include "platform/IStorage.h"

namespace OVN::GP {

class MemoryStorage : public IStorage {
public:
    MemoryStorage() = default;
    ~MemoryStorage() override;
    MemoryStorage(const MemoryStorage&) = delete;
    MemoryStorage& operator=(const MemoryStorage&) = delete;

    // Uses a block the caller owns; no growth. The open operations expect a closed storage.
    bool openBuffer(int32_t mode, void* data, uint64_t size);
    // Owned block of initialSize bytes (one step when 0) that grows in whole steps.
    bool openOwned(int32_t mode, uint64_t initialSize, uint64_t step);
    // Owned block that grows by s += floor(s * factor) (at least one byte per round).
    bool openGrowing(int32_t mode, uint64_t initialSize, float factor);
    void close();

    uint64_t read(void* destination, uint64_t count) override;
    uint64_t write(const void* source, uint64_t count) override;
    int64_t tell() override;
    void seek(int64_t offset, int32_t origin) override;
    int64_t remaining() override;

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    // Addressable bytes of the block: for an owned block its capacity, not the bytes written.
    uint64_t size() const { return m_size; }
    uint64_t position() const { return m_position; }
    bool owned() const { return m_owned; }

private:
    // Size of the grown block for a write that needs `needed` bytes; 0 when it cannot grow.
    uint64_t grownSize(uint64_t needed) const;

    bool m_owned = false;
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_step = 0;
    float m_factor = 0.0f;
    uint64_t m_position = 0;
};

} // namespace OVN::GP
