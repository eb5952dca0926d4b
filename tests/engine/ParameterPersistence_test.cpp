// Parameter persistence (XML element and chunk blocks) and edit gestures.

#include "engine/database/Database.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "engine/persistence/ChunkBlock.h"
#include "engine/statistics/UsageStatistics.h"
#include "platform/MemoryStream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlLibrary.h"
#include "support/RackFakes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using OVN::XML::Document;
using OVN::XML::Node;
using vt_test::FakeEffect;
using vt_test::FakeHostAutomation;
using vt_test::FakeOwner;
namespace GP = OVN::GP;

namespace {

// A unit with a stored float, int (-10..10) and bool parameter.
struct Unit {
    Unit()
    {
        gain.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, IdentityValueConverter>(
            &FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f));
        steps.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, LinearValueConverter<int>>(
            &FakeEffect::setSteps, &FakeEffect::getSteps, {-10, 10}));
        on.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, BoolValueConverter>(&FakeEffect::setOn,
                                                                                               &FakeEffect::getOn));
        for (ParameterBase* p : all())
            p->addFlags(ParameterBase::owns_adaptor | ParameterBase::auto_save);
    }
    std::vector<ParameterBase*> all() { return {&gain, &steps, &on}; }

    FakeEffect effect;
    FakeOwner owner{&effect};
    Parameter<float> gain{"Input Gain", "A", &owner};
    Parameter<int> steps{"Steps", "St", &owner};
    Parameter<bool> on{"On/Off", "Pwr", &owner};
};

class ParameterXml : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(OVN::XML::initialize()); }
    static void TearDownTestSuite() { OVN::XML::terminate(); }

    // A fresh document whose root stands for the binding's "parameters" element.
    Node newRoot()
    {
        Node root;
        doc = std::make_unique<Document>();
        EXPECT_TRUE(doc->create("parameters"));
        EXPECT_TRUE(doc->getRoot(root));
        return root;
    }
    Node firstChild(Node node)
    {
        EXPECT_TRUE(node.toFirstChildElement());
        return node;
    }
    // The document as XML text.
    std::string text()
    {
        GP::MemoryStream stream;
        stream.memory().openOwned(GP::kModeReadWrite, 0, 1024);
        EXPECT_TRUE(doc->write(stream, false));
        return std::string(reinterpret_cast<const char*>(stream.memory().data()), stream.memory().position());
    }

    std::unique_ptr<Document> doc;
};

// A temporary file name of this process (test programs run side by side).
std::string uniqueTempPath(const std::string& name)
{
    static int counter = 0;
    return testing::TempDir() + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + name;
}

// Runs xmllint's XPath evaluation on the XML text.
std::string xpath(const std::string& xml, const std::string& expression)
{
    const std::string path = uniqueTempPath("param_xpath.xml");
    std::ofstream(path) << xml;
    const std::string command = "xmllint --xpath '" + expression + "' " + path + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    std::filesystem::remove(path);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

TEST_F(ParameterXml, ElementFormCheckedByXmllint)
{
    Unit u;
    u.gain.setValue(0.25f);
    u.steps.setValue(-3);
    u.on.setValue(true);
    Node root = newRoot();
    for (ParameterBase* p : u.all())
        p->writeXml(root);
    const std::string xml = text();

    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"count(/parameters/parameter)", "3"},
        {"string(/parameters/parameter[1]/@value)", "0.250000"},
        {"string(/parameters/parameter[1]/@name)", "Input Gain"},
        {"string(/parameters/parameter[1]/@id)", "A"},
        {"name(/parameters/parameter[1]/*[1])", "base-parameters"},
        {"string(/parameters/parameter[1]/base-parameters/@remote-min)", "0.000000"},
        {"string(/parameters/parameter[1]/base-parameters/@remote-max)", "1.000000"},
        {"string(/parameters/parameter[2]/@value)", "-3"},
        {"string(/parameters/parameter[3]/@value)", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xpath(xml, c.expression), c.expected) << c.expression << "\n" << xml;
}

TEST_F(ParameterXml, RoundTripOfEveryValueType)
{
    Unit a;
    a.gain.setValue(0.625f);
    a.gain.setRemoteMin(0.125f);
    a.gain.setRemoteMax(0.75f);
    a.steps.setValue(7);
    a.on.setValue(true);
    Node root = newRoot();
    for (ParameterBase* p : a.all())
        p->writeXml(root);

    Unit b;
    Node element = firstChild(root);
    for (ParameterBase* p : b.all()) {
        EXPECT_TRUE(p->readXml(element)) << p->shortId();
        element.toNextElement();
    }
    EXPECT_EQ(b.gain.value(), 0.625f);
    EXPECT_EQ(b.effect.getGain(), 0.625f);
    EXPECT_EQ(b.gain.remoteMin(), 0.125f);
    EXPECT_EQ(b.gain.remoteMax(), 0.75f);
    EXPECT_EQ(b.steps.value(), 7);
    EXPECT_EQ(b.effect.getSteps(), 7);
    EXPECT_TRUE(b.on.value());
    EXPECT_TRUE(b.effect.getOn());
}

TEST_F(ParameterXml, RefusalsAndLenientValues)
{
    struct Case {
        const char* name;
        const char* attributes; // on the "parameter" element
        const char* range;      // attributes of "base-parameters", null for no child
        bool accepted;
        int steps;       // value afterwards
        float remoteMin; // afterwards
    };
    const Case cases[] = {
        {"negative value", "id=St value=-3", "remote-min=0.1 remote-max=0.9", true, -3, 0.1f},
        {"empty value reads 0", "id=St value=", "remote-min=0 remote-max=1", true, 0, 0.0f},
        {"text value reads 0", "id=St value=abc", "remote-min=0 remote-max=1", true, 0, 0.0f},
        {"other parameter's id", "id=A value=4", "remote-min=0.2 remote-max=1", false, 5, 0.0f},
        {"no id", "value=4", "remote-min=0.2 remote-max=1", false, 5, 0.0f},
        {"no remote-max", "id=St value=4", "remote-min=0.3", false, 5, 0.3f},
        {"no remote-min", "id=St value=4", "remote-max=0.5", false, 5, 0.0f},
        {"no value", "id=St", "remote-min=0 remote-max=1", false, 5, 0.0f},
        {"range on the element itself", "id=St value=2 remote-min=0.4 remote-max=1", nullptr, true, 2, 0.4f},
    };
    auto setAttributes = [](Node node, const std::string& text) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string pair = text.substr(start, end - start);
            const size_t eq = pair.find('=');
            node.setAttribute(pair.substr(0, eq).c_str(), pair.substr(eq + 1));
            start = end + 1;
        }
    };
    for (const Case& c : cases) {
        Unit u;
        u.steps.setValue(5);
        Node root = newRoot();
        Node element;
        root.appendChild("parameter", nullptr, &element);
        if (c.range) {
            Node range;
            element.appendChild("base-parameters", nullptr, &range);
            setAttributes(range, c.range);
        }
        setAttributes(element, c.attributes);
        EXPECT_EQ(u.steps.readXml(element), c.accepted) << c.name;
        EXPECT_EQ(u.steps.value(), c.steps) << c.name;
        EXPECT_FLOAT_EQ(u.steps.remoteMin(), c.remoteMin) << c.name;
    }

    // A bool parameter reads an empty value as false.
    Unit u;
    u.on.setValue(true);
    Node root = newRoot();
    Node element;
    root.appendChild("parameter", nullptr, &element);
    Node range;
    element.appendChild("base-parameters", nullptr, &range);
    range.setAttribute("remote-min", "0");
    range.setAttribute("remote-max", "1");
    element.setAttribute("id", "Pwr");
    element.setAttribute("value", "");
    EXPECT_TRUE(u.on.readXml(element));
    EXPECT_FALSE(u.on.value());
}

TEST_F(ParameterXml, UnstoredParameterWritesNothingAndAcceptsAnything)
{
    Unit u;
    u.gain.clearFlags(ParameterBase::auto_save);
    Node root = newRoot();
    u.gain.writeXml(root);
    Node probe = root;
    EXPECT_FALSE(probe.toFirstChildElement());
    Node junk;
    root.appendChild("whatever", nullptr, &junk);
    EXPECT_TRUE(u.gain.readXml(junk));
}

namespace {

// Maps stored values of an older scale: stored = value * 10, and records its version.
class TenfoldConverter : public StreamValueConverter<int> {
public:
    int toStored(int v) override { return v * 10; }
    int fromStored(int v) override { return v / 10; }
    void readXml(Node element) override { versionRead = element.attribute("conv-version"); }
    void writeXml(Node element) override { element.setAttribute("conv-version", "2"); }
    void readBinary(GP::Stream& stream) override { binaryVersion = static_cast<int>(stream.readUInt32()); }
    void writeBinary(GP::Stream& stream) override { stream.writeUInt32(2); }
    std::string versionRead;
    int binaryVersion = 0;
};

struct Bytes {
    Bytes() { stream.memory().openOwned(GP::kModeReadWrite, 0, 256); }
    std::vector<uint8_t> data() const
    {
        return std::vector<uint8_t>(stream.memory().data(), stream.memory().data() + stream.memory().position());
    }
    GP::MemoryStream stream;
};

struct Reader {
    explicit Reader(std::vector<uint8_t> bytes) : data(std::move(bytes))
    {
        stream.memory().openBuffer(GP::kModeRead, data.data(), data.size());
    }
    int64_t position() const { return static_cast<int64_t>(stream.memory().position()); }
    std::vector<uint8_t> data;
    GP::MemoryStream stream;
};

// Python's struct module describes the blocks: one line per block header and field.
std::string describeWithPython(const std::vector<uint8_t>& bytes, const std::string& fieldFormats)
{
    const std::string path = uniqueTempPath("param_chunk.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string script =
        "import struct,sys\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "fmts=sys.argv[2].split(',')\n"
        "p=0\n"
        "for f in fmts:\n"
        "  if f=='H':\n"
        "    m,fo,v,c,e=struct.unpack_from('<5I',d,p); print('block %x %d %d %d %d'%(m,fo,v,c,e)); p+=20\n"
        "  else:\n"
        "    (x,)=struct.unpack_from('<'+f,d,p); print(f, round(x,6) if f=='f' else x); p+=struct.calcsize(f)\n"
        "print('end', p, len(d))\n";
    const std::string scriptPath = uniqueTempPath("param_chunk.py");
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(VT_PYTHON) + " " + scriptPath + " " + path + " " + fieldFormats;
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    std::filesystem::remove(path);
    std::filesystem::remove(scriptPath);
    return out;
}

} // namespace

TEST(ParameterChunk, LayoutReadByPythonStruct)
{
    Unit u;
    u.gain.setValue(0.25f);
    u.gain.setRemoteMax(0.5f);
    Bytes out;
    u.gain.writeBinary(out.stream);
    const std::string described = describeWithPython(out.data(), "H,f,f,H,f,H,H");
    EXPECT_EQ(described,
              "block d6546362 2 1 2 28\n" // range block, 20 + 2 floats
              "f 0.0\n"
              "f 0.5\n"
              "block d6546362 2 1 1 92\n" // value block: one field, two nested blocks
              "f 0.25\n"
              "block d6546362 2 1 0 72\n"
              "block d6546362 2 1 0 92\n"
              "end 92 92\n");

    Unit bools;
    bools.on.setValue(true);
    Bytes b;
    bools.on.writeBinary(b.stream);
    EXPECT_EQ(describeWithPython(b.data(), "H,f,f,H,B,H,H"),
              "block d6546362 2 1 2 28\nf 0.0\nf 1.0\nblock d6546362 2 1 1 89\nB 1\n"
              "block d6546362 2 1 0 69\nblock d6546362 2 1 0 89\nend 89 89\n");
}

TEST(ParameterChunk, RoundTripOfEveryValueType)
{
    Unit a;
    a.gain.setValue(0.375f);
    a.gain.setRemoteMin(0.25f);
    a.steps.setValue(-7);
    a.on.setValue(true);
    Bytes out;
    for (ParameterBase* p : a.all())
        p->writeBinary(out.stream);

    Unit b;
    Reader in(out.data());
    for (ParameterBase* p : b.all())
        EXPECT_TRUE(p->readBinary(in.stream)) << p->shortId();
    EXPECT_EQ(in.position(), static_cast<int64_t>(out.data().size()));
    EXPECT_EQ(b.gain.value(), 0.375f);
    EXPECT_EQ(b.gain.remoteMin(), 0.25f);
    EXPECT_EQ(b.effect.getGain(), 0.375f);
    EXPECT_EQ(b.steps.value(), -7);
    EXPECT_EQ(b.effect.getSteps(), -7);
    EXPECT_TRUE(b.on.value());
}

TEST(ParameterChunk, UnstoredParameterWritesTwoEmptyBlocks)
{
    Unit u;
    u.gain.clearFlags(ParameterBase::auto_save);
    Bytes out;
    u.gain.writeBinary(out.stream);
    EXPECT_EQ(out.data().size(), 40u);

    // It reads true from anything and leaves the stream after the two blocks it was given.
    Unit stored;
    stored.steps.setValue(4);
    Bytes other;
    stored.steps.writeBinary(other.stream);
    Reader in(other.data());
    u.gain.setValue(0.1f);
    EXPECT_TRUE(u.gain.readBinary(in.stream));
    EXPECT_EQ(u.gain.value(), 0.1f);
    EXPECT_EQ(in.position(), static_cast<int64_t>(other.data().size()));
}

TEST(ParameterChunk, ValueBlockWithoutFieldSetsTheDefault)
{
    Unit u;
    u.steps.setDefault(3);
    u.steps.setValue(9);
    Bytes out;
    {
        OVN::VLTR::DB::ChunkBlockWrite range(out.stream, 1);
    }
    {
        OVN::VLTR::DB::ChunkBlockWrite value(out.stream, 1);
    }
    Reader in(out.data());
    EXPECT_TRUE(u.steps.readBinary(in.stream));
    EXPECT_EQ(u.steps.value(), 3);
    EXPECT_EQ(u.effect.getSteps(), 3);
}

TEST(ParameterChunk, DamagedAdaptorBlockRefusesAndLeavesTheValue)
{
    Unit a;
    a.steps.setValue(6);
    Bytes out;
    a.steps.writeBinary(out.stream);
    std::vector<uint8_t> bytes = out.data();
    // The adaptor's nested block starts after range block (28) + value header (20) + field (4);
    // give its end position a place before its payload.
    const size_t endAt = 28 + 20 + 4 + 16;
    bytes[endAt] = 1;
    bytes[endAt + 1] = bytes[endAt + 2] = bytes[endAt + 3] = 0;

    Unit b;
    b.steps.setValue(2);
    Reader in(bytes);
    EXPECT_FALSE(b.steps.readBinary(in.stream));
    EXPECT_EQ(b.steps.value(), 2);
}

TEST_F(ParameterXml, StreamConverterMapsStoredValues)
{
    Unit a;
    TenfoldConverter* writer = new TenfoldConverter;
    a.steps.setStreamConverter(writer, true);
    a.steps.setValue(4);

    Node root = newRoot();
    a.steps.writeXml(root);
    EXPECT_EQ(xpath(text(), "string(/parameters/parameter/@value)"), "40");
    EXPECT_EQ(xpath(text(), "string(/parameters/parameter/@conv-version)"), "2");

    Unit b;
    TenfoldConverter reader;
    b.steps.setStreamConverter(&reader, false);
    EXPECT_TRUE(b.steps.readXml(firstChild(root)));
    EXPECT_EQ(b.steps.value(), 4);
    EXPECT_EQ(reader.versionRead, "2");

    Bytes out;
    a.steps.writeBinary(out.stream);
    Unit c;
    TenfoldConverter binaryReader;
    c.steps.setStreamConverter(&binaryReader, false);
    Reader in(out.data());
    EXPECT_TRUE(c.steps.readBinary(in.stream));
    EXPECT_EQ(c.steps.value(), 4);
    EXPECT_EQ(binaryReader.binaryVersion, 2);
    EXPECT_EQ(in.position(), static_cast<int64_t>(out.data().size()));
}

// Edit gestures.

namespace {

// A root database (never initialised, so without undo buffer) whose lookup yields the host.
struct HostRoot : OVN::VLTR::DB::Database {
    explicit HostRoot(FakeHostAutomation* host) : host(host) {}
    FakeHostAutomation* host;
};

struct GestureUnit : Unit {
    GestureUnit()
    {
        OVN::VLTR::DB::HostAutomationDatabase::setRootLookup(
            [](OVN::VLTR::DB::Database* root) -> OVN::VLTR::DB::HostAutomationDatabase* {
                return static_cast<HostRoot*>(root)->host;
            });
        for (ParameterBase* p : all()) {
            OVN::VLTR::DB::DatabaseOwner::attachRoot(p, &hostRoot);
            p->setHostIndex(5);
        }
        OVN::VLTR::APP::UsageStatistics::clear();
        OVN::VLTR::APP::setDataTrackingQuery([] { return true; });
    }
    ~GestureUnit()
    {
        OVN::VLTR::DB::HostAutomationDatabase::setRootLookup(nullptr);
        OVN::VLTR::APP::setDataTrackingQuery(nullptr);
        OVN::VLTR::APP::UsageStatistics::clear();
    }
    FakeHostAutomation host;
    HostRoot hostRoot{&host};
};

} // namespace

TEST(ParameterEdit, GestureTouchesTheHostUnlessBinaryOrWithoutSlot)
{
    GestureUnit u;
    u.gain.beginEdit();
    u.gain.setValue(0.7f);
    u.gain.endEdit();
    EXPECT_EQ(u.host.events, (std::vector<std::string>{"touch", "release"}));

    u.host.events.clear();
    u.on.addFlags(ParameterBase::binary);
    u.on.beginEdit();
    u.on.setValue(true);
    u.on.endEdit();
    u.steps.setHostIndex(-1);
    u.steps.beginEdit();
    u.steps.endEdit();
    EXPECT_TRUE(u.host.events.empty());
    EXPECT_EQ(u.host.reports, 2) << "value changes are still reported";
}

TEST(ParameterEdit, FinishedEditsAreCountedOncePerParameter)
{
    using OVN::VLTR::APP::UsageStatistics;
    GestureUnit u;
    u.gain.beginEdit();
    EXPECT_EQ(u.gain.editStartValue(), 0.5f);
    u.gain.setValue(0.5000001f); // below one float step at 1: no edit
    u.gain.endEdit();
    EXPECT_EQ(UsageStatistics::editedComponentParameters(), 0);

    for (int round = 0; round < 2; ++round) {
        u.gain.beginEdit();
        u.gain.setValue(round ? 0.2f : 0.9f);
        u.gain.endEdit();
    }
    EXPECT_EQ(UsageStatistics::editedComponentParameters(), 1);
    EXPECT_TRUE(UsageStatistics::containsEditedParameter(1000, "A"));

    // Not undoable: no record and no count.
    u.steps.clearFlags(ParameterBase::undoable);
    u.steps.beginEdit();
    u.steps.setValue(3);
    u.steps.endEdit();
    EXPECT_EQ(UsageStatistics::editedComponentParameters(), 1);

    // The macro unit has a counter of its own; excluded types and a unit outside the
    // document rack are not counted.
    u.owner.macros = true;
    u.on.beginEdit();
    u.on.setValue(true);
    u.on.endEdit();
    EXPECT_EQ(UsageStatistics::editedMacroParameters(), 1);

    GestureUnit excluded;
    UsageStatistics::excludeType(1000);
    excluded.gain.beginEdit();
    excluded.gain.setValue(0.1f);
    excluded.gain.endEdit();
    EXPECT_EQ(UsageStatistics::editedComponentParameters(), 0);

    GestureUnit outside;
    outside.owner.inDocumentRack = false;
    outside.gain.beginEdit();
    outside.gain.setValue(0.1f);
    outside.gain.endEdit();
    EXPECT_EQ(UsageStatistics::editedComponentParameters(), 0);

    GestureUnit noConsent;
    OVN::VLTR::APP::setDataTrackingQuery(nullptr);
    noConsent.gain.beginEdit();
    noConsent.gain.setValue(0.1f);
    noConsent.gain.endEdit();
    EXPECT_EQ(UsageStatistics::editedComponentParameters(), 0);
}
