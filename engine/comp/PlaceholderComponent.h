#pragma once
// A stand-in unit for registered types whose own class is not available in this build yet:
// a plain Component that reports its type id and nothing else (no audio binding, no view).
// The folder that owns the type replaces the placeholder entry with its class's descriptor.
// User-interface thread, like every unit.

#include "engine/comp/Component.h"
#include "engine/comp/ComponentDescriptor.h"

namespace OVN::VLTR::COMP {

class PlaceholderComponent : public Component {
public:
    explicit PlaceholderComponent(int32_t typeId) : m_typeId(typeId) {}

    int32_t typeId() const override { return m_typeId; }
    ComponentAudioBase* createAudio() override { return nullptr; }
    // A stand-in for one of the rack's fixed units is a fixed unit itself, so that the rack
    // and its documents treat it as one.
    bool isFix() const override;

private:
    int32_t m_typeId;
};

// The registry entry that creates PlaceholderComponent units of its type id.
class PlaceholderDescriptor : public ComponentDescriptor {
public:
    using ComponentDescriptor::ComponentDescriptor;

    Component* create() const override { return new PlaceholderComponent(typeId()); }
};

} // namespace OVN::VLTR::COMP
