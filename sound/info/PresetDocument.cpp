#include "sound/info/PresetDocument.h"

#include "platform/IStorage.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"
#include "platform/xml/XmlValues.h"

#include <cstring>

namespace OVN::PM::PRS {

using XML::Node;

namespace {

constexpr const char* kCollection = "preset-ordering-collection";
constexpr const char* kEntry = "preset-ordering";
constexpr const char* kTagPath = "tag-path";
constexpr const char* kOrderNumber = "order-number";

// The first child element of parent with that name; null when there is none.
Node findChild(Node parent, const char* name)
{
    Node child = parent;
    if (!child.toFirstChildElement())
        return Node();
    do {
        if (child.hasName(name))
            return child;
    } while (child.toNextElement());
    return Node();
}

bool startsWithBinaryRackMark(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= sizeof PresetDocument::kBinaryRackMark
           && std::memcmp(bytes.data(), PresetDocument::kBinaryRackMark,
                          sizeof PresetDocument::kBinaryRackMark) == 0;
}

} // namespace

bool PresetDocument::assign(XML::Document& source)
{
    GP::MemoryStream copy;
    copy.memory().openGrowing(GP::kModeReadWrite, 4096, 1.0f);
    bool ok = source.write(copy, true);
    if (ok) {
        copy.memory().seek(0, GP::kSeekStart);
        ok = m_document.read(copy, 0);
    }
    if (!ok)
        m_document.release();
    m_keptBytes.clear();
    m_keepsBytes = false;
    readPresetOrdering();
    return ok;
}

void PresetDocument::readPresetOrdering()
{
    Node root;
    if (!m_document.getRoot(root))
        return;
    Node entry = findChild(root, kCollection);
    if (entry.isNull() || !entry.toFirstChildElement())
        return;
    do {
        std::string tagPath;
        if (!entry.getAttribute(kTagPath, tagPath) || tagPath.empty())
            continue;
        const uint32_t position = XML::toUInt(entry.attribute(kOrderNumber));
        m_ordering.emplace(tagPath, static_cast<int32_t>(position));
    } while (entry.toNextElement());
}

void PresetDocument::writePresetOrdering()
{
    Node root;
    if (!m_document.getRoot(root))
        return;
    Node old = findChild(root, kCollection);
    if (!old.isNull())
        root.removeChild(old);
    Node collection;
    root.appendChild(kCollection, nullptr, &collection);
    for (const auto& [tagPath, position] : m_ordering) {
        Node entry;
        collection.appendChild(kEntry, nullptr, &entry);
        entry.setAttribute(kTagPath, tagPath);
        entry.setAttribute(kOrderNumber, std::to_string(static_cast<uint32_t>(position)));
    }
}

bool PresetDocument::readChunk(GP::Stream& stream, uint32_t length)
{
    GP::IStorage* storage = stream.storage();
    if (!storage || !stream.canHold(length))
        return false;
    std::vector<uint8_t> bytes(length);
    if (length != 0 && storage->read(bytes.data(), length) != length)
        return false;

    if (!startsWithBinaryRackMark(bytes)) {
        GP::MemoryStream text;
        text.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        text.setByteOrder(stream.byteOrder());
        if (length != 0 && m_document.read(text, 0)) {
            m_keptBytes.clear();
            m_keepsBytes = false;
            readPresetOrdering();
            return true;
        }
    }
    // The older binary rack form belongs to its own reader; damaged text is kept so that a
    // rewrite of the document does not empty its preset.
    m_keptBytes = std::move(bytes);
    m_keepsBytes = true;
    return true;
}

bool PresetDocument::writeChunk(GP::Stream& stream)
{
    if (m_keepsBytes) {
        // A zero-length write still opens the chunk.
        stream.writeBytes(m_keptBytes.data(), m_keptBytes.size());
        return stream.storage() != nullptr && stream.storage()->good();
    }
    try {
        writePresetOrdering();
        return m_document.write(stream, true);
    } catch (...) {
        return false;
    }
}

bool PresetDocument::holdsBinaryRack() const
{
    return m_keepsBytes && startsWithBinaryRackMark(m_keptBytes);
}

} // namespace OVN::PM::PRS
