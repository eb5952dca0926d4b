// Documents and node handles of the XML layer: building, walking, the framed stream chunk
// and files, checked against xmllint where the output leaves the process.

#include "platform/MemoryStream.h"
#include "platform/TextConversion.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using OVN::XML::Document;
using OVN::XML::Node;
namespace GP = OVN::GP;
namespace fs = std::filesystem;

class XmlDocumentTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }
};

// The bytes a stream wrote into its owned block.
std::string writtenBytes(GP::MemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.memory().data()), stream.memory().position());
}

std::string writeChunk(Document& document, bool header, int32_t byteOrder = GP::kByteOrderNative)
{
    GP::MemoryStream stream;
    EXPECT_TRUE(stream.memory().openOwned(GP::kModeReadWrite, 0, 4096));
    stream.setByteOrder(byteOrder);
    EXPECT_TRUE(document.write(stream, header));
    return writtenBytes(stream);
}

// Reads bytes (framed when size is 0) through a stream over exactly those bytes.
struct ReadResult {
    bool ok;
    int64_t position;
    int32_t state;
};

ReadResult readBytes(Document& document, std::string bytes, uint32_t size = 0,
                     int32_t byteOrder = GP::kByteOrderNative)
{
    GP::MemoryStream stream;
    EXPECT_TRUE(stream.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size()));
    stream.setByteOrder(byteOrder);
    const bool ok = document.read(stream, size);
    return {ok, stream.memory().tell(), stream.memory().state()};
}

bool parseText(Document& document, const std::string& xml)
{
    return readBytes(document, xml, static_cast<uint32_t>(xml.size())).ok;
}

std::string header(uint32_t magic, uint32_t version, uint32_t size)
{
    std::string bytes(12, '\0');
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &version, 4);
    std::memcpy(bytes.data() + 8, &size, 4);
    return bytes;
}

uint32_t u32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string run(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    const int result = pclose(pipe);
    if (status != nullptr)
        *status = result;
    return output;
}

fs::path makeTempDir()
{
    std::string pattern = (fs::path(testing::TempDir()) / "xmldocXXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return fs::path(pattern);
}

// A document with the shapes callers build: attributes, nested children, text, a value
// that needs escaping and text beyond ASCII.
void buildRack(Document& document)
{
    ASSERT_TRUE(document.create("rack"));
    Node root;
    ASSERT_TRUE(document.getRoot(root));
    root.setAttribute("name", "Lead <&\"'> tone");
    root.setAttribute("version", std::string("7"));
    Node amp;
    root.appendChild("component", nullptr, &amp);
    amp.setAttribute("type", "amp");
    amp.appendChild("gain", "0.750000");
    amp.appendChild("label", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC & <b>");
    root.appendChild("component", nullptr, &amp);
    amp.setAttribute("type", "cab");
}

void expectRack(const Document& document)
{
    Node root;
    ASSERT_TRUE(document.getRoot(root));
    EXPECT_EQ(root.name(), "rack");
    EXPECT_EQ(root.attributeCount(), 2u);
    EXPECT_EQ(root.attribute("name"), "Lead <&\"'> tone");
    EXPECT_EQ(root.attribute("version"), "7");
    Node child = root;
    ASSERT_TRUE(child.toFirstChildElement());
    EXPECT_TRUE(child.hasName("component"));
    EXPECT_EQ(child.attribute("type"), "amp");
    Node value = child;
    ASSERT_TRUE(value.toFirstChildElement());
    EXPECT_TRUE(value.hasName("gain"));
    EXPECT_EQ(value.text(), "0.750000");
    ASSERT_TRUE(value.toNextElement());
    EXPECT_EQ(value.text(), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC & <b>");
    EXPECT_FALSE(value.toNextElement());
    ASSERT_TRUE(child.toNextElement());
    EXPECT_EQ(child.attribute("type"), "cab");
    EXPECT_FALSE(child.toNextElement());
}

TEST_F(XmlDocumentTest, ChunkRoundTripKeepsTreeAndFramesBody)
{
    Document document;
    buildRack(document);
    const std::string chunk = writeChunk(document, true);
    ASSERT_GT(chunk.size(), 12u);
    EXPECT_EQ(chunk.substr(0, 4), " LMX");
    EXPECT_EQ(u32At(chunk, 4), 1u);
    EXPECT_EQ(u32At(chunk, 8), chunk.size() - 12);
    EXPECT_EQ(chunk.compare(12, 5, "<?xml"), 0);
    EXPECT_NE(chunk.back(), '\0');

    // Followed by other data: the reader stops exactly after the body.
    Document copy;
    const ReadResult result = readBytes(copy, chunk + "tail");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.position, static_cast<int64_t>(chunk.size()));
    expectRack(copy);

    // Without header the stream holds the bare text, the body of the framed form.
    EXPECT_EQ(writeChunk(document, false), chunk.substr(12));
}

TEST_F(XmlDocumentTest, ByteSwappingStreamSwapsOnlyTheHeader)
{
    Document document;
    buildRack(document);
    const std::string chunk = writeChunk(document, true, GP::kByteOrderSwapped);
    EXPECT_EQ(chunk.substr(0, 4), "XML ");
    EXPECT_EQ(chunk.compare(12, 5, "<?xml"), 0);
    Document copy;
    ASSERT_TRUE(readBytes(copy, chunk, 0, GP::kByteOrderSwapped).ok);
    expectRack(copy);
}

TEST_F(XmlDocumentTest, ChunkHeaderCases)
{
    const std::string body = "<?xml version=\"1.0\"?><a/>";
    const uint32_t n = static_cast<uint32_t>(body.size());
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int64_t position;
        bool failedState;
    };
    const Case cases[] = {
        {"version 0", header(Document::kChunkMagic, 0, n) + body, true, 12 + n, false},
        {"version 1", header(Document::kChunkMagic, 1, n) + body, true, 12 + n, false},
        {"version 2", header(Document::kChunkMagic, 2, n) + body, false, 8, false},
        {"wrong magic", header(0x584D4C21, 1, n) + body, false, 4, false},
        {"empty body", header(Document::kChunkMagic, 1, 0) + body, false, 12, false},
        {"malformed body", header(Document::kChunkMagic, 1, n - 3) + body, false, 12 + n - 3, false},
        {"body longer than the stream", header(Document::kChunkMagic, 1, n + 1) + body, false, 12, true},
        {"size near 4 GiB", header(Document::kChunkMagic, 1, 0xFFFFFFF0u) + body, false, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document document;
        const ReadResult result = readBytes(document, c.bytes);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(result.state == GP::kStateError, c.failedState);
        Node root;
        EXPECT_EQ(document.getRoot(root), c.ok);
    }
}

TEST_F(XmlDocumentTest, BareReadOfMoreBytesThanTheStreamHoldsFails)
{
    Document document;
    const std::string xml = "<a>x</a>";
    const ReadResult result = readBytes(document, xml, static_cast<uint32_t>(xml.size() + 1));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.state, GP::kStateError);
}

TEST_F(XmlDocumentTest, FailedReadReleasesPreviousContent)
{
    Document document;
    buildRack(document);
    EXPECT_FALSE(parseText(document, "<rack><unclosed></rack>"));
    Node root;
    EXPECT_FALSE(document.getRoot(root));
    GP::MemoryStream stream;
    ASSERT_TRUE(stream.memory().openOwned(GP::kModeReadWrite, 0, 64));
    EXPECT_FALSE(document.write(stream, true));
    EXPECT_EQ(stream.memory().position(), 0u);

    ASSERT_TRUE(parseText(document, "<b/>"));
    EXPECT_FALSE(parseText(document, ""));
    EXPECT_FALSE(document.getRoot(root));
}

TEST_F(XmlDocumentTest, WriteFileIsBareXmlAcceptedByXmllint)
{
    const fs::path dir = makeTempDir();
    const fs::path file = dir / "rack.xml";
    Document document;
    buildRack(document);
    ASSERT_TRUE(document.writeFile(GP::utf8ToWide(file.string())));

    const std::string text = fileText(file);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    int status = -1;
    const std::string errors = run("xmllint --noout '" + file.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << errors;
    // An outside parser reads the escaped and non-ASCII values as they were set.
    EXPECT_EQ(run("xmllint --xpath 'string(/rack/@name)' '" + file.string() + "'"), "Lead <&\"'> tone\n");
    EXPECT_EQ(run("xmllint --xpath 'string(/rack/component[1]/label)' '" + file.string() + "'"),
              "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC & <b>\n");

    Document copy;
    ASSERT_TRUE(copy.readFile(GP::utf8ToWide(file.string())));
    expectRack(copy);
    // Only the finished file remains: the temporary one was renamed over it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST_F(XmlDocumentTest, FileFailures)
{
    const fs::path dir = makeTempDir();
    Document document;
    ASSERT_TRUE(document.create("a"));

    // Writing where no file can be made fails and leaves nothing behind.
    EXPECT_FALSE(document.writeFile(GP::utf8ToWide((dir / "missing" / "a.xml").string())));
    EXPECT_FALSE(Document().writeFile(GP::utf8ToWide((dir / "empty.xml").string())));
    EXPECT_FALSE(fs::exists(dir / "empty.xml"));

    // Overwriting replaces the old content completely.
    const fs::path file = dir / "a.xml";
    std::ofstream(file) << std::string(5000, 'x');
    ASSERT_TRUE(document.writeFile(GP::utf8ToWide(file.string())));
    EXPECT_EQ(fileText(file).find("xx"), std::string::npos);

    Document copy;
    EXPECT_FALSE(copy.readFile(GP::utf8ToWide((dir / "absent.xml").string())));
    std::ofstream(dir / "zero.xml").close();
    EXPECT_FALSE(copy.readFile(GP::utf8ToWide((dir / "zero.xml").string())));
    fs::remove_all(dir);
}

TEST_F(XmlDocumentTest, GetRootSkipsLeadingNodesOnlyForFirstElement)
{
    Document document;
    ASSERT_TRUE(parseText(document, "<?xml version=\"1.0\"?><!-- saved --><?pi x?><root/>"));
    Node root;
    EXPECT_FALSE(document.getRoot(root, 0));
    EXPECT_FALSE(document.getRoot(root, 1));
    EXPECT_FALSE(document.getRoot(root, 3));
    EXPECT_FALSE(document.getRoot(root, -2));
    EXPECT_TRUE(root.isNull());
    ASSERT_TRUE(document.getRoot(root, 2));
    EXPECT_EQ(root.name(), "root");
    Node first;
    ASSERT_TRUE(document.getRoot(first));
    EXPECT_EQ(first.name(), "root");
    EXPECT_FALSE(Document().getRoot(first));
}

TEST_F(XmlDocumentTest, ToParentReachesDocumentNodeOnce)
{
    Document document;
    ASSERT_TRUE(document.create("root"));
    Node node;
    ASSERT_TRUE(document.getRoot(node));
    ASSERT_TRUE(node.toParent());
    const std::string documentName = node.name();
    EXPECT_EQ(documentName, "#document");
    EXPECT_FALSE(node.toParent());
    EXPECT_EQ(node.name(), documentName);
    ASSERT_TRUE(node.toFirstChildElement());
    EXPECT_TRUE(node.hasName("root"));

    Node null;
    EXPECT_FALSE(null.toParent());
    EXPECT_FALSE(null.toNextElement());
}

TEST_F(XmlDocumentTest, TextChildren)
{
    Document document;
    ASSERT_TRUE(parseText(document,
                          "<r><cdata><![CDATA[raw]]></cdata><mixed>one<i/>two<!--c-->three<i/></mixed>"
                          "<empty/><elem><i>x</i></elem></r>"));
    Node root;
    ASSERT_TRUE(document.getRoot(root));
    Node node = root;
    ASSERT_TRUE(node.toFirstChildElement());

    std::string out = "kept";
    EXPECT_FALSE(node.getText(out)); // only a CDATA section
    EXPECT_EQ(out, "kept");

    ASSERT_TRUE(node.toNextElement());
    EXPECT_TRUE(node.getText(out));
    EXPECT_EQ(out, "three"); // the last text child
    node.setText("ONE");     // replaces the first text child
    EXPECT_EQ(node.text(), "three");

    ASSERT_TRUE(node.toNextElement());
    EXPECT_EQ(node.text(), "");
    node.setText(std::string("new"));
    EXPECT_EQ(node.text(), "new");
    node.setText("newer");
    EXPECT_EQ(node.text(), "newer");

    ASSERT_TRUE(node.toNextElement());
    EXPECT_FALSE(node.getText(out)); // an element child is no text

    const std::string bare = writeChunk(document, false);
    EXPECT_NE(bare.find("ONE"), std::string::npos) << bare;
    EXPECT_EQ(bare.find(">one"), std::string::npos) << bare;
    EXPECT_NE(bare.find("<empty>newer</empty>"), std::string::npos) << bare;
}

TEST_F(XmlDocumentTest, Attributes)
{
    Document document;
    ASSERT_TRUE(parseText(document, "<r b=\"2\" a=\"1\">text</r>"));
    Node root;
    ASSERT_TRUE(document.getRoot(root));
    EXPECT_EQ(root.attributeCount(), 2u);
    std::string out = "kept";
    EXPECT_FALSE(root.getAttribute("A", out)); // names are case-sensitive
    EXPECT_FALSE(root.getAttribute("c", out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(root.getAttribute("a", out));
    EXPECT_EQ(out, "1");

    root.setAttribute("a", "one");
    root.setAttribute("c", "3");
    EXPECT_EQ(root.attributeCount(), 3u);
    EXPECT_EQ(root.attribute("a"), "one");
    EXPECT_EQ(root.attribute("c"), "3");

    // Only elements have attributes: the document node has none.
    Node documentNode = root;
    ASSERT_TRUE(documentNode.toParent());
    EXPECT_FALSE(documentNode.getAttribute("a", out));
    EXPECT_EQ(documentNode.attribute("a"), "");
    EXPECT_EQ(documentNode.attributeCount(), 0u);
}

TEST_F(XmlDocumentTest, AppendImportAndRemove)
{
    Document source;
    ASSERT_TRUE(parseText(source, "<s><part id=\"p\"><v>1</v></part></s>"));
    Node part;
    ASSERT_TRUE(source.getRoot(part));
    ASSERT_TRUE(part.toFirstChildElement());

    Document target;
    ASSERT_TRUE(target.create("t"));
    Node root;
    ASSERT_TRUE(target.getRoot(root));
    Node shallow, deep;
    target.importNode(shallow, part, false);
    target.importNode(deep, part, true);
    Node placed = root.appendNode(deep);
    root.appendNode(shallow);
    EXPECT_EQ(placed.attribute("id"), "p");
    Node v = placed;
    ASSERT_TRUE(v.toFirstChildElement());
    EXPECT_EQ(v.text(), "1");

    Node added;
    root.appendChild("added", "text", &added);
    root.appendChild("plain");
    EXPECT_EQ(added.text(), "text");

    // Removing a node that is not a child changes nothing but still clears the handle.
    Node grandchild = v;
    root.removeChild(grandchild);
    EXPECT_TRUE(grandchild.isNull());
    root.removeChild(added);
    EXPECT_TRUE(added.isNull());
    Node null;
    root.removeChild(null);

    EXPECT_EQ(writeChunk(target, false).find("added"), std::string::npos);
    std::vector<std::string> names;
    Node child = root;
    for (bool more = child.toFirstChildElement(); more; more = child.toNextElement())
        names.push_back(child.name() + ":" + child.attribute("id"));
    EXPECT_EQ(names, (std::vector<std::string>{"part:p", "part:p", "plain:"}));
    EXPECT_FALSE(shallow.toFirstChildElement());
}

TEST_F(XmlDocumentTest, SecondInitializeIsLoggedAndGoesOn)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(OVN::XML::initialize());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("initialised twice"), std::string::npos) << log;
    Document document;
    EXPECT_TRUE(document.create("still-working"));
}

} // namespace
