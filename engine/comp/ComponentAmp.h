#pragma once
// The base of the amplifier units: an amplifier that no cabinet follows in its list asks
// for one companion unit, the matched cabinet, and each amplifier class configures it with
// its own cabinet and factory cabinet preset. User-interface thread.

#include "engine/comp/Component.h"

#include <string>

namespace OVN::VLTR::COMP {

class ComponentAmp : public Component {
public:
    // True unless a cabinet-kind unit follows the amplifier in its list.
    bool wantsCompanions() const override;
    int32_t companionCount() const override { return 1; }
    // The matched cabinet, whatever the index.
    int32_t companionTypeId(int32_t /*index*/) const override { return kMatchedCabinetTypeId; }

    // As applyCabinetPreset, setting the float parameters "c", "MV" and "a" (each when
    // present) before the preset is applied.
    virtual void applyCabinetSettings(Component* cabinet, int32_t cabinetIndex, float c, float mv, float a,
                                      const std::string& presetName);
    // Sets the cabinet unit's "Cab" to the cabinet index (when it has one), then applies the
    // "Factory" preset of that name to it as one undoable step.
    virtual void applyCabinetPreset(Component* cabinet, int32_t cabinetIndex, const std::string& presetName);

    // The type ids of the cabinet-kind units: cabinet head, cabinets, control rooms and the
    // impulse-response loader.
    static bool isCabinetKind(int32_t typeId);

private:
    void applyFactoryPreset(Component* cabinet, const std::string& presetName);
};

} // namespace OVN::VLTR::COMP
