#include "platform/xml/Node.h"

#include "platform/xml/detail/XmlText.h"

#include <xercesc/dom/DOM.hpp>

namespace OVN::XML {

using detail::fromXmlText;
using detail::toXmlText;
using detail::xmlChars;
using xercesc::DOMNode;

namespace {

DOMNode* dom(void* node)
{
    return static_cast<DOMNode*>(node);
}

bool isElement(const DOMNode* node)
{
    return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE;
}

// The document that creates new nodes for this one. A document node has no owner
// document; it creates its own nodes.
xercesc::DOMDocument* creatorOf(DOMNode* node)
{
    if (node->getNodeType() == DOMNode::DOCUMENT_NODE)
        return static_cast<xercesc::DOMDocument*>(node);
    return node->getOwnerDocument();
}

} // namespace

bool Node::hasName(const char* name) const
{
    if (m_node == nullptr || name == nullptr)
        return false;
    return this->name() == name;
}

std::string Node::name() const
{
    if (m_node == nullptr)
        return {};
    return fromXmlText(dom(m_node)->getNodeName());
}

bool Node::getText(std::string& out) const
{
    if (m_node == nullptr)
        return false;
    const DOMNode* lastText = nullptr;
    for (DOMNode* child = dom(m_node)->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE)
            lastText = child;
    }
    if (lastText == nullptr)
        return false;
    out = fromXmlText(lastText->getNodeValue());
    return true;
}

std::string Node::text() const
{
    std::string value;
    getText(value);
    return value;
}

void Node::setText(const char* text)
{
    if (m_node == nullptr)
        return;
    const std::u16string value = toXmlText(text);
    DOMNode* node = dom(m_node);
    for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE) {
            child->setNodeValue(xmlChars(value));
            return;
        }
    }
    node->appendChild(creatorOf(node)->createTextNode(xmlChars(value)));
}

void Node::setText(const std::string& text)
{
    setText(text.c_str());
}

bool Node::toNextElement()
{
    if (m_node == nullptr)
        return false;
    for (DOMNode* sibling = dom(m_node)->getNextSibling(); sibling != nullptr; sibling = sibling->getNextSibling()) {
        if (isElement(sibling)) {
            m_node = sibling;
            return true;
        }
    }
    return false;
}

bool Node::toFirstChildElement()
{
    if (m_node == nullptr)
        return false;
    for (DOMNode* child = dom(m_node)->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (isElement(child)) {
            m_node = child;
            return true;
        }
    }
    return false;
}

bool Node::toParent()
{
    if (m_node == nullptr)
        return false;
    DOMNode* parent = dom(m_node)->getParentNode();
    if (parent == nullptr)
        return false;
    m_node = parent;
    return true;
}

bool Node::getAttribute(const char* name, std::string& out) const
{
    if (!isElement(dom(m_node)) || name == nullptr)
        return false;
    const xercesc::DOMNamedNodeMap* attributes = dom(m_node)->getAttributes();
    if (attributes == nullptr)
        return false;
    const XMLSize_t count = attributes->getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        if (fromXmlText(attribute->getNodeName()) == name) {
            out = fromXmlText(attribute->getNodeValue());
            return true;
        }
    }
    return false;
}

std::string Node::attribute(const char* name) const
{
    std::string value;
    getAttribute(name, value);
    return value;
}

size_t Node::attributeCount() const
{
    if (!isElement(dom(m_node)))
        return 0;
    const xercesc::DOMNamedNodeMap* attributes = dom(m_node)->getAttributes();
    return attributes == nullptr ? 0 : attributes->getLength();
}

void Node::setAttribute(const char* name, const char* value)
{
    if (!isElement(dom(m_node)))
        return;
    auto* element = static_cast<xercesc::DOMElement*>(dom(m_node));
    xercesc::DOMAttr* attribute = element->getOwnerDocument()->createAttribute(xmlChars(toXmlText(name)));
    attribute->setValue(xmlChars(toXmlText(value)));
    // The replaced attribute is handed back to us; give its memory back to the document.
    if (xercesc::DOMAttr* replaced = element->setAttributeNode(attribute))
        replaced->release();
}

void Node::setAttribute(const char* name, const std::string& value)
{
    setAttribute(name, value.c_str());
}

void Node::appendChild(const char* name, const char* text, Node* child)
{
    if (m_node == nullptr)
        return;
    DOMNode* node = dom(m_node);
    xercesc::DOMDocument* document = creatorOf(node);
    xercesc::DOMElement* element = document->createElement(xmlChars(toXmlText(name)));
    node->appendChild(element);
    if (text != nullptr)
        element->appendChild(document->createTextNode(xmlChars(toXmlText(text))));
    if (child != nullptr)
        child->m_node = element;
}

Node Node::appendNode(Node node)
{
    if (m_node == nullptr || node.m_node == nullptr)
        return Node();
    return Node(dom(m_node)->appendChild(dom(node.m_node)));
}

void Node::removeChild(Node& child)
{
    if (child.m_node == nullptr)
        return;
    if (m_node != nullptr) {
        try {
            dom(m_node)->removeChild(dom(child.m_node))->release();
        } catch (const xercesc::DOMException&) {
            // Not a child of this node, or a read-only one: nothing is removed.
        }
    }
    child.m_node = nullptr;
}

} // namespace OVN::XML
