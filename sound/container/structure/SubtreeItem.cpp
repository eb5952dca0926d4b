#include "sound/container/structure/SubtreeItem.h"

#include "sound/container/core/Init.h"
#include "sound/container/core/ItemFactory.h"
#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/ItemTree.h"
#include "sound/container/core/PropertyList.h"
#include "sound/container/core/ReadContext.h"
#include "sound/container/core/StreamAccess.h"

#include "platform/IStorage.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"

#include "sys/fastlz/FastLZ.h"

#include <algorithm>
#include <limits>
#include <new>

namespace OVN::SOUND {

namespace {

// The least output room FastLZ needs, and the growth it allows for incompressible input.
constexpr uint32_t kMinPackRoom = 66;
constexpr double kPackRoomFactor = 1.05;
// No FastLZ instruction yields more than 255 bytes per input byte.
constexpr uint64_t kMaxExpansion = 256;

std::unique_ptr<Item> makeInnerRoot()
{
    ItemFactory* factory = installedItemFactory();
    std::unique_ptr<Item> root = factory ? factory->createItem(kKindItem, kDomainId) : nullptr;
    return root ? std::move(root) : std::make_unique<Item>();
}

} // namespace

SubtreeItem::SubtreeItem() : m_innerRoot(makeInnerRoot()) {}

SubtreeItem::SubtreeItem(const SubtreeItem& other)
    : Item(other),
      m_innerRoot(other.m_innerRoot->clone()),
      m_packed(other.m_packed),
      m_holdsPackedForm(other.m_holdsPackedForm),
      m_packedBytes(other.m_packedBytes),
      m_packedSize(other.m_packedSize),
      m_unpackedSize(other.m_unpackedSize)
{
}

uint32_t SubtreeItem::getKindId() const
{
    return kKind;
}

const char* SubtreeItem::getTypeName() const
{
    return "SubtreeItem";
}

bool SubtreeItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> SubtreeItem::clone() const
{
    return std::unique_ptr<Item>(new SubtreeItem(*this));
}

void SubtreeItem::getProperties(PropertyList& list) const
{
    m_innerRoot->getProperties(list);
    list.appendUInt32("num-hidden-items", m_innerRoot->getChildCount());
}

void SubtreeItem::setProperties(const PropertyList& list)
{
    m_innerRoot->setProperties(list);
}

bool SubtreeItem::moveChildren(Item& from, Item& to)
{
    while (Item* child = from.childAt(0))
        if (!child->setParent(&to))
            return false;
    return true;
}

bool SubtreeItem::collectChildren()
{
    return moveChildren(*this, *m_innerRoot);
}

bool SubtreeItem::releaseChildren()
{
    return moveChildren(*m_innerRoot, *this);
}

bool SubtreeItem::setPacked(bool packed)
{
    m_packed = packed;
    return true;
}

bool SubtreeItem::isPacked() const
{
    return m_packed;
}

bool SubtreeItem::unpacksOnRead() const
{
    return true;
}

uint32_t SubtreeItem::pack(const uint8_t* input, uint32_t size, uint8_t* output, uint32_t capacity)
{
    if (size > uint32_t(std::numeric_limits<int>::max()) || capacity > uint32_t(std::numeric_limits<int>::max()))
        return 0;
    const int n = fastlz_compress(input, int(size), output, int(capacity));
    return n > 0 ? uint32_t(n) : 0;
}

uint32_t SubtreeItem::unpack(const uint8_t* packed, uint32_t size, uint8_t* output, uint32_t capacity)
{
    if (size > uint32_t(std::numeric_limits<int>::max()) || capacity > uint32_t(std::numeric_limits<int>::max()))
        return 0;
    const int n = fastlz_decompress(packed, int(size), output, int(capacity));
    return n > 0 ? uint32_t(n) : 0;
}

Status SubtreeItem::write(GP::Stream& stream, WriteContext& context)
{
    return writeSubtreeFrame(stream, context);
}

Status SubtreeItem::read(GP::Stream& stream, ReadContext& context)
{
    return readSubtreeFrame(stream, context);
}

Status SubtreeItem::writeSubtreeFrame(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<SubtreeItem> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt8(m_packed ? 1 : 0);
    if (!m_packed)
        return writeItemTree(*m_innerRoot, stream, context);
    if (holdsPackedForm()) {
        // Read earlier and never unpacked: back as it was.
        stream.writeUInt32(m_unpackedSize);
        stream.writeUInt32(m_packedSize);
        stream.writeBytes(m_packedBytes.data(), m_packedBytes.size());
        return Status::kSuccess;
    }
    GP::MemoryStream inner;
    inner.memory().openGrowing(GP::kModeReadWrite, 1024, 1.0f);
    const Status innerStatus = writeItemTree(*m_innerRoot, inner, context);
    if (!innerStatus.isSuccess())
        return innerStatus;
    const uint64_t n = inner.memory().position();
    if (!inner.memory().good() || n > std::numeric_limits<uint32_t>::max())
        return Status::kNotSupported;
    stream.writeUInt32(uint32_t(n));
    const uint64_t room = std::max<uint64_t>({uint64_t(double(n) * kPackRoomFactor), kMinPackRoom, fastlz_bound(n)});
    std::vector<uint8_t> packed;
    try {
        packed.resize(room);
    } catch (const std::bad_alloc&) {
        return Status::kNotSupported;
    }
    const uint32_t m = pack(inner.memory().data(), uint32_t(n), packed.data(), uint32_t(room));
    if (m == 0)
        return Status::kNotSupported;
    stream.writeUInt32(m);
    stream.writeBytes(packed.data(), m);
    return Status::kSuccess;
}

Status SubtreeItem::readSubtreeFrame(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_packed = stream.readUInt8() != 0;
    if (!m_packed)
        return readItemTree(*m_innerRoot, stream, context);
    const uint32_t unpackedSize = stream.readUInt32();
    const uint32_t packedSize = stream.readUInt32();
    std::vector<uint8_t>().swap(m_packedBytes);
    m_holdsPackedForm = false;
    m_packedSize = 0;
    m_unpackedSize = 0;
    if (!streamGood(stream) || !stream.canHold(packedSize) || !stream.storage())
        return Status::kNotSupported;
    std::vector<uint8_t> bytes(packedSize);
    if (stream.storage()->read(bytes.data(), packedSize) != packedSize)
        return Status::kNotSupported;
    m_packedBytes = std::move(bytes);
    m_holdsPackedForm = true;
    m_packedSize = packedSize;
    m_unpackedSize = unpackedSize;
    return unpacksOnRead() ? unpackInnerTree(context) : Status(Status::kSuccess);
}

Status SubtreeItem::unpackInnerTree(ReadContext& context)
{
    if (!holdsPackedForm())
        return Status::kNotSupported;
    // The stored size decides the buffer: it must be one the packed bytes can produce, and the
    // whole read may unpack only so much, so nested packed trees cannot multiply the memory.
    if (m_unpackedSize > kMaxUnpackedSize || uint64_t(m_unpackedSize) > uint64_t(m_packedSize) * kMaxExpansion
        || context.unpackedTotal + m_unpackedSize > ReadContext::kMaxUnpackedTotal)
        return Status::kNotSupported;
    context.unpackedTotal += m_unpackedSize;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(m_unpackedSize);
    } catch (const std::bad_alloc&) {
        return Status::kNotSupported;
    }
    if (unpack(m_packedBytes.data(), m_packedSize, buffer.data(), m_unpackedSize) != m_unpackedSize)
        return Status::kPackedSizeMismatch;
    GP::MemoryStream inner;
    inner.memory().openBuffer(GP::kModeRead, buffer.data(), buffer.size());
    const Status status = readItemTree(*m_innerRoot, inner, context);
    if (status.isSuccess()) {
        std::vector<uint8_t>().swap(m_packedBytes);
        m_holdsPackedForm = false;
        m_packedSize = 0;
        m_unpackedSize = 0;
    }
    return status;
}

} // namespace OVN::SOUND
