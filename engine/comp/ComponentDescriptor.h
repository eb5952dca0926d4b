#pragma once
// The registry's entry of one unit type: its numeric type id, its category and its type name
// (the name typeName answers and the XML attribute "name" holds). The concrete entries create
// units of their type. Built and read on the user-interface thread.

#include <cstdint>
#include <string>

namespace OVN::VLTR::COMP {

class Component;

class ComponentDescriptor {
public:
    // The category that keeps a type out of the browsable lists.
    static constexpr const char* kHiddenCategory = "Hidden";

    ComponentDescriptor(std::string typeName, int32_t typeId, std::string category)
        : m_typeId(typeId), m_category(std::move(category)), m_typeName(std::move(typeName))
    {
    }
    ComponentDescriptor(const ComponentDescriptor&) = delete;
    ComponentDescriptor& operator=(const ComponentDescriptor&) = delete;
    virtual ~ComponentDescriptor() = default;

    // A new unit of the type, owned by the caller and linked to no database yet.
    virtual Component* create() const = 0;

    int32_t typeId() const { return m_typeId; }
    const std::string& category() const { return m_category; }
    const std::string& typeName() const { return m_typeName; }
    bool isHidden() const { return m_category == kHiddenCategory; }

private:
    int32_t m_typeId;
    std::string m_category;
    std::string m_typeName;
};

// The entry of a unit class X whose default constructor builds a complete unit. When that
// constructor throws, new frees the memory and the exception reaches the caller.
template <class X>
class ComponentDescriptorBase : public ComponentDescriptor {
public:
    using ComponentDescriptor::ComponentDescriptor;

    Component* create() const override { return new X(); }
};

} // namespace OVN::VLTR::COMP
