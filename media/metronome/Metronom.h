#pragma once
// The metronome rack unit: one of the rack's fixed units (always present, not draggable,
// created hidden with the rack). It makes its audio binding and stores the tempo and time
// signature that belong to a rack preset (its preset part, as XML and as chunk block).
// User-interface thread.

#include "engine/comp/Component.h"

namespace OVN::VLTR::COMP {

class MetronomAU;

class Metronom : public Component {
public:
    static constexpr int32_t kTypeId = 12000;
    static constexpr const char* kPresetPartElement = "metronom-preset-part";
    static constexpr int32_t kPresetPartVersion = 1;

    Metronom();

    int32_t typeId() const override { return kTypeId; }
    bool isFix() const override { return true; }
    bool hasOnOffSwitch() const override { return true; }
    int32_t smallViewFlag() const override { return 1; }
    int32_t midViewFlag() const override { return 1; }
    int32_t bigViewFlag() const override { return 1; }

    ComponentAudioBase* createAudio() override;
    // The controller lives with the editor, which is not part of this library.
    ComponentUI* createUI() override { return nullptr; }

    void readPresetPartXml(OVN::XML::Node node) override;
    void writePresetPartXml(OVN::XML::Node node) override;
    void readExtraChunk(OVN::GP::Stream& stream, int32_t version) override;
    void writeExtraChunk(OVN::GP::Stream& stream) override;

private:
    MetronomAU* binding() const;
};

} // namespace OVN::VLTR::COMP
