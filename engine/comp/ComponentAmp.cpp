#include "engine/comp/ComponentAmp.h"

#include "engine/comp/ComponentAudioBase.h"
#include "engine/database/ComponentsDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/LocalPresetsDB.h"

#include <algorithm>
#include <array>

namespace OVN::VLTR::COMP {

namespace {
constexpr std::array<int32_t, 6> kCabinetKindTypeIds{11000, 88000, 100000, 119000, 156000, 168000};

void setIfPresent(Component* unit, std::string_view shortId, auto value)
{
    if (!unit->hasAudio())
        return;
    if (ParameterBase* parameter = unit->audio()->findParameter(shortId))
        parameter->setValue(value);
}
} // namespace

bool ComponentAmp::isCabinetKind(int32_t typeId)
{
    return std::find(kCabinetKindTypeIds.begin(), kCabinetKindTypeIds.end(), typeId) != kCabinetKindTypeIds.end();
}

bool ComponentAmp::wantsCompanions() const
{
    for (const Component* unit = this; unit != nullptr; unit = unit->next())
        if (isCabinetKind(unit->typeId()))
            return false;
    return true;
}

void ComponentAmp::applyCabinetPreset(Component* cabinet, int32_t cabinetIndex, const std::string& presetName)
{
    setIfPresent(cabinet, "Cab", static_cast<int>(cabinetIndex));
    applyFactoryPreset(cabinet, presetName);
}

void ComponentAmp::applyCabinetSettings(Component* cabinet, int32_t cabinetIndex, float c, float mv, float a,
                                        const std::string& presetName)
{
    setIfPresent(cabinet, "Cab", static_cast<int>(cabinetIndex));
    setIfPresent(cabinet, "c", c);
    setIfPresent(cabinet, "MV", mv);
    setIfPresent(cabinet, "a", a);
    applyFactoryPreset(cabinet, presetName);
}

void ComponentAmp::applyFactoryPreset(Component* cabinet, const std::string& presetName)
{
    OVN::VLTR::DB::Database* root = database();
    OVN::VLTR::DB::ComponentsDatabase* components = root != nullptr ? root->componentsDatabase() : nullptr;
    OVN::VLTR::DB::LocalPresetsDB* presets = components != nullptr ? components->localPresets() : nullptr;
    if (presets != nullptr)
        presets->applyComponentPreset(cabinet, "Factory", presetName);
}

} // namespace OVN::VLTR::COMP
