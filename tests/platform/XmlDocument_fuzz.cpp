// Hostile input for the XML layer: entity bombs, external entities, forged chunk lengths and
// damaged chunks. Built with ASan/UBSan as well; every loop is bounded.

#include "platform/Stream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (its header is not installed with GCC).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using OVN::XML::Document;
using OVN::XML::Node;
namespace GP = OVN::GP;
namespace fs = std::filesystem;

size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A read-only storage over a byte string that may hide its size (remaining() == -1, like a
// pipe) and that records the most heap in use while the reader pulls bytes from it.
class ProbeStorage : public GP::IStorage {
public:
    ProbeStorage(std::string bytes, bool knowsSize) : m_bytes(std::move(bytes)), m_knowsSize(knowsSize)
    {
        m_mode = GP::kModeRead;
        m_state = GP::kStateGood;
        m_baseline = allocatedBytes();
    }

    uint64_t read(void* destination, uint64_t count) override
    {
        m_peak = std::max(m_peak, allocatedBytes());
        const uint64_t available = m_bytes.size() - m_position;
        const uint64_t delivered = std::min(count, available);
        std::memcpy(destination, m_bytes.data() + m_position, delivered);
        m_position += delivered;
        if (delivered < count && m_state != GP::kStateError)
            m_state = GP::kStateEnd;
        return delivered;
    }
    uint64_t write(const void* source, uint64_t count) override
    {
        m_bytes.replace(m_position, std::min<uint64_t>(count, m_bytes.size() - m_position),
                        static_cast<const char*>(source), count);
        m_position += count;
        return count;
    }
    int64_t tell() override { return static_cast<int64_t>(m_position); }
    void seek(int64_t offset, int32_t origin) override
    {
        const int64_t base = origin == GP::kSeekStart ? 0
                             : origin == GP::kSeekEnd ? static_cast<int64_t>(m_bytes.size())
                                                      : static_cast<int64_t>(m_position);
        m_position = static_cast<uint64_t>(std::clamp<int64_t>(base + offset, 0, m_bytes.size()));
    }
    int64_t remaining() override { return m_knowsSize ? static_cast<int64_t>(m_bytes.size() - m_position) : -1; }

    const std::string& bytes() const { return m_bytes; }
    // Heap growth seen during reads, above the heap in use when the storage was made.
    size_t growth() const { return m_peak > m_baseline ? m_peak - m_baseline : 0; }

private:
    std::string m_bytes;
    bool m_knowsSize;
    uint64_t m_position = 0;
    size_t m_baseline = 0;
    size_t m_peak = 0;
};

std::string u32(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string chunk(const std::string& body, uint32_t size)
{
    return u32(Document::kChunkMagic) + u32(1) + u32(size) + body;
}

std::string chunk(const std::string& body)
{
    return chunk(body, static_cast<uint32_t>(body.size()));
}

// The document's bare XML text.
std::string serialized(Document& document)
{
    ProbeStorage storage({}, true);
    GP::Stream stream(&storage);
    EXPECT_TRUE(document.write(stream, false));
    return storage.bytes();
}

// Reads bare XML through a stream over exactly its bytes.
bool readXml(Document& document, const std::string& xml)
{
    ProbeStorage storage(xml, true);
    GP::Stream stream(&storage);
    return document.read(stream, static_cast<uint32_t>(xml.size()));
}

class XmlDocumentFuzz : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
};

// True when a document refuses an entity bomb or holds it unexpanded: with
// memory in proportion to the text (a refused document keeps the part parsed before the
// limit struck until it is released). The serialised form cannot tell: it writes entity
// references, not their expansion.
bool defused(const std::string& xml)
{
    const size_t before = allocatedBytes();
    Document document;
    readXml(document, xml);
    const size_t held = allocatedBytes() - std::min(before, allocatedBytes());
    const size_t allowed = (size_t{2} << 20) + 256 * xml.size();
    EXPECT_LT(held, allowed);
    return held < allowed;
}

// levels nested entities of ten references each: 10^levels copies of "lol".
std::string laughs(int levels)
{
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= levels; ++level) {
        xml += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&lol" + std::to_string(level - 1) + ";";
        xml += "\">";
    }
    return xml + "]><lolz>&lol" + std::to_string(levels) + ";</lolz>";
}

TEST_F(XmlDocumentFuzz, EntityBombsAreDefused)
{
    // A small bomb first: without a limit it still ends quickly, so a missing limit fails
    // here instead of hanging on the large one.
    ASSERT_TRUE(defused(laughs(5)));
    EXPECT_TRUE(defused(laughs(9)));

    // One wide entity referenced many times: quadratic growth without nesting.
    std::string wide = "<!DOCTYPE r [<!ENTITY w \"" + std::string(20000, 'w') + "\">]><r>";
    for (int i = 0; i < 20000; ++i)
        wide += "&w;";
    wide += "</r>";
    EXPECT_TRUE(defused(wide));

    // Entities used modestly still work.
    Document document;
    ASSERT_TRUE(readXml(document, "<!DOCTYPE r [<!ENTITY e \"hi\">]><r a=\"&e;\">&lt;&amp;&e;</r>"));
    Node root;
    ASSERT_TRUE(document.getRoot(root));
    EXPECT_EQ(root.attribute("a"), "hi");
}

// Watches one file for any open or read while alive.
class AccessWatch {
public:
    explicit AccessWatch(const fs::path& file)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, file.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    ~AccessWatch() { close(m_fd); }
    bool touched()
    {
        alignas(inotify_event) char buffer[4096];
        bool any = false;
        while (::read(m_fd, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int m_fd = -1;
};

TEST_F(XmlDocumentFuzz, ExternalEntitiesAreNeverRead)
{
    std::string pattern = (fs::path(testing::TempDir()) / "xmlxxeXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir(pattern);
    const fs::path secret = dir / "secret.txt";
    const std::string marker = "VT-MARKER-51c2e7";
    std::ofstream(secret) << marker;
    const std::string path = secret.string();
    const std::string uri = "file://" + path;

    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + uri + "\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + path + "\">]><r>[&x;]</r>",
        "<!DOCTYPE r [<!ENTITY x PUBLIC \"-//X//Y\" \"" + uri + "\">]><r><c>&x;</c></r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + uri + "\">]><r a=\"&x;\"/>",
        "<!DOCTYPE r SYSTEM \"" + uri + "\"><r/>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]><r/>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + uri + "\"> <!ENTITY % q \"%p;\"> %q;]><r/>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + uri + "\" parse=\"text\"/></r>",
        "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"" + uri +
            "\"/>",
    };
    AccessWatch watch(secret);
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        Document document;
        if (readXml(document, xml)) {
            EXPECT_EQ(serialized(document).find(marker), std::string::npos);
        }
        EXPECT_FALSE(watch.touched());
    }
    // The watch does see a read of the file.
    std::ifstream(secret).get();
    EXPECT_TRUE(watch.touched());
    fs::remove_all(dir);
}

TEST_F(XmlDocumentFuzz, ForgedChunkLengthFailsWithoutLargeAllocation)
{
    const std::string body = "<?xml version=\"1.0\"?><r>" + std::string(64, 'x') + "</r>";
    for (const bool knowsSize : {true, false}) {
        for (const uint32_t size : {0x40000000u, 0xFFFFFFFFu, static_cast<uint32_t>(body.size() + 1)}) {
            SCOPED_TRACE(::testing::Message() << "knowsSize " << knowsSize << " size " << size);
            ProbeStorage storage(chunk(body, size), knowsSize);
            GP::Stream stream(&storage);
            Document document;
            EXPECT_FALSE(document.read(stream, 0));
            EXPECT_EQ(storage.state(), GP::kStateError);
            EXPECT_LT(storage.growth(), size_t{4} << 20);
            Node root;
            EXPECT_FALSE(document.getRoot(root));
        }
    }
}

TEST_F(XmlDocumentFuzz, LongBodyFromStorageOfUnknownSize)
{
    Document source;
    ASSERT_TRUE(source.create("big"));
    Node root;
    ASSERT_TRUE(source.getRoot(root));
    for (int i = 0; i < 4000; ++i)
        root.appendChild("item", "some text to make the body span several read steps");
    const std::string body = serialized(source);
    ASSERT_GT(body.size(), 200000u);

    ProbeStorage storage(chunk(body) + "after", false);
    GP::Stream stream(&storage);
    Document copy;
    ASSERT_TRUE(copy.read(stream, 0));
    EXPECT_EQ(storage.tell(), static_cast<int64_t>(12 + body.size()));
    EXPECT_EQ(serialized(copy), body);
}

TEST_F(XmlDocumentFuzz, DamagedChunksNeverCrash)
{
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rack a=\"1\" b=\"&amp;\"><!--c--><c n=\"x\">t<d/>"
        "<![CDATA[z]]></c><e>\xC3\xA9</e></rack>";
    const std::string original = chunk(body);
    std::mt19937 random(20240611);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.erase(at, 1 + random() % 8); break;
            case 2: bytes.insert(at, 1, "<>&;\"'=!?[]%#x\0\xFF"[random() % 17]); break;
            default: bytes.resize(at); break;
            }
            if (bytes.empty())
                bytes = original;
        }
        ProbeStorage storage(bytes, (round & 1) != 0);
        GP::Stream stream(&storage);
        Document document;
        if (!document.read(stream, 0))
            continue;
        ++parsed;
        Node node;
        if (document.getRoot(node)) {
            // Walk everything that parsed: names, attributes and text.
            int steps = 0;
            do {
                (void)node.name();
                (void)node.attribute("a");
                (void)node.text();
            } while (++steps < 100 && (node.toFirstChildElement() || node.toNextElement()));
        }
        (void)serialized(document);
    }
    EXPECT_GT(parsed, 0);
}

} // namespace
