#pragma once
// The list of banks of a container: banks under keys from 100 upward, and a stored word that
// is only carried along. Used by one thread at a time.

#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class Bank;

class BankContainer : public Item {
public:
    static constexpr uint32_t kKind = kKindBankContainer;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kFirstBankKey = 100;

    BankContainer() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // Banks only, under the smallest free key from 100.
    bool addChild(std::unique_ptr<Item>& item) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    virtual Bank* createBank();

    uint32_t containerWord() const { return m_containerWord; }
    void setContainerWord(uint32_t word) { m_containerWord = word; }

protected:
    BankContainer(const BankContainer& other) = default;

private:
    uint32_t m_containerWord = 0xFFFFFFFF;
};

} // namespace OVN::SOUND
