#pragma once
// The product's plug-in object: the plug-in engine of one instance, created with its
// instrument when the instance's parameters object initialises. It also registers the
// channel configurations the product offers, and answers the custom-data queries of the
// plug-in interface with the product's own values. Host main thread, except what the engine
// runs on the audio thread.

#include "aax/InterfaceAAX.h"

#include <cstdint>
#include <memory>

class VellatonePlugIn : public OVN::AB::InterfaceAAX {
public:
    // Custom-data kinds answered by the product.
    static constexpr uint32_t kCustomFlag = 2;
    static constexpr uint32_t kCustomProductCode = 7;
    static constexpr uint32_t kCustomProductName = 14;
    // The four-byte code of kind 7, which a peer checks; the product id's letters.
    static constexpr uint8_t kProductCode[4] = {'O', 'v', '$', 'T'};
    static constexpr const char* kProductNameText = "Vellatone 7";
    // Bytes the product name takes with its terminating zero.
    static constexpr uint32_t kProductNameSize = 12;
    static_assert(kProductNameSize == sizeof("Vellatone 7"));
    // The challenge lengths the transform answers: one to three steps of 8 bytes.
    static constexpr uint32_t kShortestChallenge = 8;
    static constexpr uint32_t kLongestChallenge = 24;

    explicit VellatonePlugIn(const OVN::AB::ChannelConfiguration& configuration);

    // Kinds 2, 7 and 14 here (only 2 settable); kinds 1 and 5 checked here, then answered by
    // the base; every other kind goes to the base.
    bool customDataSize(uint32_t kind, uint32_t& size, bool& writable) override;
    bool getCustomData(uint32_t kind, void* request) override;
    bool setCustomData(uint32_t kind, void* request, uint32_t flag) override;
    bool flag() const { return m_flag; }

    // The product's three configurations (mono/mono, mono/stereo, stereo/stereo, each with a
    // side-chain input), then the mark that they are the product's own. Once per process.
    static void registerChannelConfigurations();
    // A started engine with its instrument for that configuration; null when it does not start.
    static std::unique_ptr<OVN::AB::InterfaceAAX> createEngine(const OVN::AB::ChannelConfiguration& configuration);

private:
    // A challenge record the transform can answer: mode 1, both buffers, a length of whole
    // steps within the record's 24 bytes.
    static bool isAnswerableChallenge(const void* request);

    bool m_flag = false;
};
