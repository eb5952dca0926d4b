#include "platform/xml/Document.h"

#include "platform/DebugLog.h"
#include "platform/FileStream.h"
#include "platform/Stream.h"
#include "platform/TextConversion.h"
#include "platform/xml/detail/XmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace OVN::XML {

using detail::toXmlText;
using detail::xmlChars;

namespace {

// Documents come from presets, session chunks and the clipboard. A document that uses
// entities at all is unusual; one that expands more than this many is an attack.
constexpr XMLSize_t kEntityExpansionLimit = 100;

// Bodies of unknown length arrive in steps of this size, so that a forged length costs
// no more memory than the bytes actually present.
constexpr uint64_t kReadStep = 64 * 1024;

// Initial capacity of the serialiser's memory target.
constexpr XMLSize_t kWriteBufferCapacity = 1023;

// Every external entity, document type or schema resolves to no bytes: nothing named by a
// document is ever opened or fetched.
class EmptyEntityResolver : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override
    {
        static const XMLByte nothing = 0;
        return new xercesc::MemBufInputSource(&nothing, 0, "empty", false);
    }
};

xercesc::DOMDocument* domDocument(void* document)
{
    return static_cast<xercesc::DOMDocument*>(document);
}

// Reads size bytes straight from the storage. The size is outside data: where the storage
// knows how many bytes remain it must fit them; where it does not, the body grows step by
// step and stops when the bytes run out. False when the bytes are not all there.
bool readBody(GP::IStorage* storage, uint64_t size, std::vector<uint8_t>& body)
{
    if (storage == nullptr)
        return size == 0;
    const int64_t remaining = storage->remaining();
    if (remaining >= 0) {
        if (size > static_cast<uint64_t>(remaining))
            return false;
        body.resize(size);
        return size == 0 || storage->read(body.data(), size) == size;
    }
    while (body.size() < size) {
        const uint64_t offset = body.size();
        const uint64_t step = std::min(kReadStep, size - offset);
        body.resize(offset + step);
        const uint64_t delivered = storage->read(body.data() + offset, step);
        if (delivered < step) {
            body.resize(offset + delivered);
            return false;
        }
    }
    return true;
}

struct SerializerDeleter {
    void operator()(xercesc::DOMLSSerializer* serializer) const { serializer->release(); }
};

struct OutputDeleter {
    void operator()(xercesc::DOMLSOutput* output) const { output->release(); }
};

// The document's serialised text, or false when it has no content.
bool serialize(xercesc::DOMDocument* document, xercesc::MemBufFormatTarget& target)
{
    if (document == nullptr)
        return false;
    static const XMLCh kFeatureLS[] = u"LS";
    auto* implementation = static_cast<xercesc::DOMImplementationLS*>(
        xercesc::DOMImplementationRegistry::getDOMImplementation(kFeatureLS));
    if (implementation == nullptr)
        return false;
    std::unique_ptr<xercesc::DOMLSSerializer, SerializerDeleter> serializer(implementation->createLSSerializer());
    serializer->getDomConfig()->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
    std::unique_ptr<xercesc::DOMLSOutput, OutputDeleter> output(implementation->createLSOutput());
    output->setByteStream(&target);
    serializer->write(document, output.get());
    return true;
}

} // namespace

// The parser and the objects it refers to for the whole life of the parsed document.
// The helpers come first so that they outlive the parser that points at them.
struct Document::Parser {
    EmptyEntityResolver resolver;
    xercesc::SecurityManager security;
    // Throws on the first fatal error; errors and warnings are ignored.
    xercesc::HandlerBase errors;
    xercesc::XercesDOMParser parser;

    Parser()
    {
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        parser.setXMLEntityResolver(&resolver);
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        parser.setSecurityManager(&security);
        parser.setErrorHandler(&errors);
    }
};

Document::~Document()
{
    release();
}

void Document::release()
{
    try {
        if (m_parser != nullptr)
            delete m_parser; // frees the parsed document with it
        else if (m_document != nullptr)
            domDocument(m_document)->release();
    } catch (...) {
        // Freeing never fails in a way the caller could act on.
    }
    m_parser = nullptr;
    m_document = nullptr;
}

bool Document::create(const char* rootName)
{
    release();
    static const XMLCh kFeatureCore[] = u"Core";
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(kFeatureCore);
    if (implementation == nullptr)
        return false;
    m_document = implementation->createDocument(nullptr, xmlChars(toXmlText(rootName)), nullptr);
    return true;
}

bool Document::getRoot(Node& root, int index) const
{
    if (m_document == nullptr)
        return false;
    xercesc::DOMDocument* document = domDocument(m_document);
    if (index == -1) {
        for (xercesc::DOMNode* child = document->getFirstChild(); child != nullptr;
             child = child->getNextSibling()) {
            if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
                root.m_node = child;
                return true;
            }
        }
        return false;
    }
    if (index < 0)
        return false;
    xercesc::DOMNode* child = document->getChildNodes()->item(static_cast<XMLSize_t>(index));
    if (child == nullptr || child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return false;
    root.m_node = child;
    return true;
}

void Document::importNode(Node& copy, Node node, bool deep)
{
    if (m_document == nullptr || node.m_node == nullptr) {
        copy = Node();
        return;
    }
    copy.m_node = domDocument(m_document)->importNode(static_cast<xercesc::DOMNode*>(node.m_node), deep);
}

bool Document::read(GP::Stream& stream, uint32_t size)
{
    release();
    uint64_t bodySize = size;
    if (size == 0) {
        if (stream.readUInt32() != kChunkMagic)
            return false;
        if (stream.readUInt32() > kChunkVersion)
            return false;
        bodySize = stream.readUInt32();
    }
    try {
        std::vector<uint8_t> body;
        if (!readBody(stream.storage(), bodySize, body)) {
            if (stream.storage() != nullptr)
                stream.storage()->setState(GP::kStateError);
            return false;
        }
        return parse(body.data(), body.size());
    } catch (...) {
        // Allocation failures and the parser's fatal errors.
        return false;
    }
}

bool Document::parse(const uint8_t* data, size_t size)
{
    static const XMLByte nothing = 0;
    try {
        m_parser = new Parser();
        xercesc::MemBufInputSource source(size == 0 ? &nothing : data, size, "XMLParser", false);
        m_parser->parser.parse(source);
        m_document = m_parser->parser.getDocument();
        return m_document != nullptr;
    } catch (const std::exception& error) {
        std::string line = "exception during Document::read: ";
        line += error.what();
        GP::DebugLog::write("", line.c_str(), line.size());
        return false;
    }
}

bool Document::readFile(const std::u16string& path)
{
    GP::FileStream file;
    if (!file.open(path, GP::kModeRead))
        return false;
    file.file().seek(0, GP::kSeekEnd);
    const int64_t end = file.file().tell();
    file.file().seek(0, GP::kSeekStart);
    bool result = false;
    // A file of 4 GiB or more cannot be held; an empty one reads as a chunk without header.
    if (end >= 0 && end <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        result = read(file, static_cast<uint32_t>(end));
    else
        release();
    file.close();
    return result;
}

bool Document::write(GP::Stream& stream, bool header)
{
    xercesc::MemBufFormatTarget target(kWriteBufferCapacity);
    if (!serialize(domDocument(m_document), target))
        return false;
    const XMLSize_t length = target.getLen();
    if (header) {
        // The size field has 32 bits; a longer text would be stored with a wrong size and
        // break every chunk after it.
        if (length > std::numeric_limits<uint32_t>::max()) {
            GP::DebugLog::write("", "XML document too large for a stream chunk; nothing written");
            return false;
        }
        stream.writeUInt32(kChunkMagic);
        stream.writeUInt32(kChunkVersion);
        stream.writeUInt32(static_cast<uint32_t>(length));
    }
    stream.writeBytes(target.getRawBuffer(), length);
    return true;
}

bool Document::writeFile(const std::u16string& path)
{
    xercesc::MemBufFormatTarget target(kWriteBufferCapacity);
    if (!serialize(domDocument(m_document), target))
        return false;
    const XMLSize_t length = target.getLen();

    // The text goes to a temporary file beside the target, which replaces the target only
    // once it is complete: a failed write never leaves a truncated document behind.
    static std::atomic<uint32_t> s_temporaryCount{0};
    const std::string suffix = "." + std::to_string(::getpid()) + "-" + std::to_string(++s_temporaryCount) + ".tmp";
    const std::u16string temporaryPath = path + GP::utf8ToWide(suffix);
    const std::filesystem::path temporaryFile(GP::wideToUtf8(temporaryPath));
    GP::FileStream file;
    if (!file.open(temporaryPath, GP::kModeWrite))
        return false;
    const bool written = file.writeBytes(target.getRawBuffer(), length) == length && file.file().good();
    file.close();
    std::error_code error;
    if (written)
        std::filesystem::rename(temporaryFile, std::filesystem::path(GP::wideToUtf8(path)), error);
    if (!written || error) {
        std::filesystem::remove(temporaryFile, error);
        return false;
    }
    return true;
}

} // namespace OVN::XML
