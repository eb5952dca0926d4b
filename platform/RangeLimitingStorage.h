#pragma once
// A window onto another storage: reads are limited to [start, start + length)
// (length 0: to the inner storage's end); positions are relative to the window start.
// Window arithmetic uses the inner storage's 32-bit position. Used by one thread at a time,
// the same as its inner storage.

#include "platform/IStorage.h"

namespace OVN::GP {

class RangeLimitingStorage : public IStorage {
public:
    RangeLimitingStorage() = default;
    ~RangeLimitingStorage() override;
    RangeLimitingStorage(const RangeLimitingStorage&) = delete;
    RangeLimitingStorage& operator=(const RangeLimitingStorage&) = delete;

    // Opens the window: takes the inner storage's mode, state good.
    void open(IStorage* inner, bool ownsInner, uint64_t start, uint64_t length);
    void close();

    uint64_t read(void* destination, uint64_t count) override;
    uint64_t write(const void* source, uint64_t count) override;
    int64_t tell() override;
    void seek(int64_t offset, int32_t origin) override;
    int64_t remaining() override;

    IStorage* inner() const { return m_inner; }
    uint64_t start() const { return m_start; }
    uint64_t length() const { return m_length; }

private:
    int64_t innerPosition() const;
    // True when the inner position q lies before the window or past its end.
    bool outsideWindow(int64_t q) const;

    IStorage* m_inner = nullptr;
    bool m_ownsInner = false;
    uint64_t m_start = 0;
    uint64_t m_length = 0;
};

} // namespace OVN::GP
