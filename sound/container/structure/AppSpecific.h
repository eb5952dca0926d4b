#pragma once
// A subtree item that belongs to one application: only that application sees its items as
// children; every other application carries them along unchanged inside the frame. Used by
// one thread at a time.

#include "sound/container/structure/SubtreeItem.h"

#include "platform/Version.h"

namespace OVN::SOUND {

class AppSpecific : public SubtreeItem {
public:
    static constexpr uint32_t kKind = kKindAppSpecific;
    static constexpr uint32_t kFrameVersion = 1;

    // Not packed; application id and version of the process's authoring application.
    AppSpecific();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Status 8 when the subtree part fails.
    Status read(GP::Stream& stream, ReadContext& context) override;
    // Writing moves the item's children into the inner tree first; the owning application
    // gets them back after writing and after reading.
    void beginWrite(GP::Stream& stream, WriteContext& context) override;
    void endWrite(GP::Stream& stream, WriteContext& context) override;
    void endRead(GP::Stream& stream, ReadContext& context) override;

    uint32_t appId() const { return m_appId; }
    void setAppId(uint32_t id) { m_appId = id; }
    const GP::Version& appVersion() const { return m_appVersion; }

protected:
    AppSpecific(const AppSpecific& other);

private:
    bool ownedByThisApplication() const;

    uint32_t m_appId = 0;
    GP::Version m_appVersion;
};

} // namespace OVN::SOUND
