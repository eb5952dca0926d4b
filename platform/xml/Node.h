#pragma once
// A handle on one node of an XML document (an element as a rule). Owns nothing: it is
// copied by value and stays valid while its document keeps the node. Used by one thread at
// a time, like the document it belongs to.
//
// Names and values are UTF-8. DOM errors of the build operations (an invalid name, a node
// of another document) propagate to the caller as the XML library's exceptions.

#include <cstddef>
#include <string>

namespace OVN::XML {

class Document;

class Node {
public:
    Node() = default;

    bool isNull() const { return m_node == nullptr; }

    // Case-sensitive, byte-for-byte comparison with the node's name.
    bool hasName(const char* name) const;
    std::string name() const;

    // The value of the last text child (CDATA sections, comments and elements do not
    // count). Without one, out is left alone and the result is false.
    bool getText(std::string& out) const;
    std::string text() const;
    // Replaces the first text child's value, or appends a new text child.
    void setText(const char* text);
    void setText(const std::string& text);

    // Navigation: on success the handle moves; otherwise it stays where it was.
    bool toNextElement();
    bool toFirstChildElement();
    // From the root element this reaches the document node, which has no parent.
    bool toParent();

    // Attributes of an element; any other node kind has none.
    bool getAttribute(const char* name, std::string& out) const;
    std::string attribute(const char* name) const;
    size_t attributeCount() const;
    // Sets or replaces the attribute of that name.
    void setAttribute(const char* name, const char* value);
    void setAttribute(const char* name, const std::string& value);

    // Appends a new element (with a text child when text is given) as the last child and
    // points child at it when given.
    void appendChild(const char* name, const char* text = nullptr, Node* child = nullptr);
    // Appends a node of the same document (e.g. one made by Document::importNode).
    Node appendNode(Node node);
    // Removes and frees the child; the handle is null afterwards.
    void removeChild(Node& child);

private:
    friend class Document;
    explicit Node(void* node) : m_node(node) {}

    // The DOM node (kept opaque so that the XML library's headers stay out of this one).
    void* m_node = nullptr;
};

} // namespace OVN::XML
