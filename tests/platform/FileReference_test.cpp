#include "platform/FileReference.h"
#include "platform/KnownFolders.h"
#include "platform/MemoryStream.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

struct Record {
    uint32_t version;
    uint8_t style;
    uint8_t form;
    std::vector<std::string> strings; // byte strings, or the URL text for version 3 and above
};

FileReference readRecord(const Record& record, int32_t byteOrder = kByteOrderNative)
{
    MemoryStream stream;
    stream.memory().openOwned(kModeReadWrite, 256, 256);
    stream.setByteOrder(byteOrder);
    stream.writeUInt32(record.version);
    stream.writeUInt8(record.style);
    stream.writeUInt8(record.form);
    for (const auto& text : record.strings) {
        if (record.version >= 3) {
            stream.writeBytes(text.data(), text.size());
            stream.writeUInt8(0);
        } else {
            stream.writeString(text);
        }
    }
    stream.writeUInt32(0xA5A5A5A5); // what follows the record
    stream.memory().seek(0, kSeekStart);
    FileReference reference = readFileReference(stream);
    EXPECT_EQ(stream.readUInt32(), 0xA5A5A5A5u) << "the record was not read to its end";
    return reference;
}

std::string utf8(const std::u16string& text) { return toUtf8(text); }

} // namespace

TEST(FileReference, SeparateStringRecords)
{
    struct Case {
        const char* name;
        Record record;
        const char* path;
    };
    const Case cases[] = {
        // Windows references keep their text: there is no drive here.
        {"windows volume with separator", {2, 1, 2, {"D:\\", "Samples\\Kick.wav"}}, "D:\\Samples\\Kick.wav"},
        {"windows drive-relative", {2, 1, 2, {"D:", "Samples\\Kick.wav"}}, "D:Samples\\Kick.wav"},
        {"windows full", {2, 1, 1, {"C:", "\\Audio", "Beat.old", "wav"}}, "C:\\Audio\\Beat.wav"},
        {"windows dot extension", {2, 1, 1, {"C:\\", "a", "b", ".aif"}}, "C:\\a\\b.aif"},
        {"windows ANSI text", {2, 1, 2, {"C:\\", "Caf\xE9"}}, "C:\\Caf\xC3\xA9"},
        // Mac and Unix references lie under the root.
        {"mac full", {2, 2, 1, {"Studio HD", "Audio:Loops", "Beat", "aif"}}, "/Audio/Loops/Beat.aif"},
        {"mac roman text", {2, 2, 2, {"HD", "Bl\x8A"}}, "/Bl\xC3\xA4"},
        {"unix full", {2, 3, 1, {"vol", "/home/me/loops", "a.b.wav", "aif"}}, "/home/me/loops/a.b.aif"},
        {"unix version 1 reads as mac", {1, 3, 2, {"vol", "a/b:c"}}, "/a/b/c"},
        {"unix version 0 reads as mac", {0, 3, 1, {"vol", "x:y", "n", ""}}, "/x/y/n"},
        {"name at the volume root", {2, 2, 1, {"HD", "", "Beat", "aif"}}, "/Beat.aif"},
        {"extension without name ignored", {2, 2, 1, {"HD", "Loops", "", "aif"}}, "/Loops"},
        {"volume only", {2, 1, 3, {"E:\\"}}, "E:\\"},
        {"volume only, mac", {2, 2, 3, {"HD"}}, "/"},
        {"form 0", {0, 1, 0, {}}, ""},
        {"unknown form reads nothing", {2, 1, 9, {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileReference reference = readRecord(c.record);
        EXPECT_EQ(utf8(reference.path), c.path);
        EXPECT_EQ(reference.suffix, "");
    }
    // The stream's byte order applies to the counts.
    EXPECT_EQ(utf8(readRecord({2, 3, 2, {"v", "/srv/a"}}, kByteOrderSwapped).path), "/srv/a");
}

TEST(FileReference, UrlRecords)
{
    struct Case {
        const char* name;
        Record record;
        const char* path;
        const char* suffix;
    };
    const Case cases[] = {
        {"drive letter kept as text", {3, 1, 1, {"file:///C:/Music/a.wav<extra>"}}, "C:/Music/a.wav", "<extra>"},
        {"posix", {3, 3, 1, {"file:///home/me/a%20b.wav"}}, "/home/me/a b.wav", ""},
        {"suffix only after the last slash", {3, 3, 1, {"file:///a<b/c.wav<x>"}}, "/a<b/c.wav", "<x>"},
        {"form 0 consumes the text", {3, 3, 0, {"file:///home/me/a.wav"}}, "", ""},
        {"not a file url", {3, 3, 1, {"http://host/a.wav"}}, "", ""},
        {"another machine", {3, 3, 1, {"file://server/share/a.wav"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileReference reference = readRecord(c.record);
        EXPECT_EQ(utf8(reference.path), c.path);
        EXPECT_EQ(reference.suffix, c.suffix);
    }

    // The text ends after 4095 bytes even without a zero; the rest stays in the stream.
    MemoryStream stream;
    stream.memory().openOwned(kModeReadWrite, 8192, 256);
    stream.writeUInt32(3);
    stream.writeUInt8(3);
    stream.writeUInt8(1);
    std::string longUrl = "file:///" + std::string(4200, 'a');
    stream.writeBytes(longUrl.data(), longUrl.size());
    stream.memory().seek(0, kSeekStart);
    FileReference reference = readFileReference(stream);
    EXPECT_EQ(stream.memory().position(), 6u + 4095u);
    EXPECT_EQ(reference.path.size(), 4095u - 7u);

    // A stream that ends inside the text: what was there.
    MemoryStream shortStream;
    shortStream.memory().openOwned(kModeReadWrite, 64, 64);
    shortStream.writeUInt32(3);
    shortStream.writeUInt8(3);
    shortStream.writeUInt8(1);
    shortStream.writeBytes("file:///x", 9);
    std::vector<uint8_t> bytes(shortStream.memory().data(), shortStream.memory().data() + 15);
    MemoryStream exact;
    exact.memory().openBuffer(kModeRead, bytes.data(), bytes.size());
    EXPECT_EQ(utf8(readFileReference(exact).path), "/x");
}

// File URLs follow RFC 8089; local ones agree with Python's own file-URL conversion.
TEST(FileReference, FileUrls)
{
    const char* local[] = {
        "file:///home/me/Music/a.wav",
        "file:/home/me/Music/a.wav",
        "file://localhost/srv/a%20b/c.wav",
        "FILE://LocalHost/srv/x.wav",
        "file:///m%C3%BCsik/%F0%9F%8E%B8.wav",
        "file:///a/b.wav?query#fragment",
        "file:///a/..%2e/b",
    };
    for (const char* url : local) {
        SCOPED_TRACE(url);
        std::string command = std::string(VT_PYTHON)
            + " -c \"import sys, urllib.parse, urllib.request; u = urllib.parse.urlparse(sys.argv[1]);"
              " sys.stdout.buffer.write(urllib.request.url2pathname(u.path).encode())\" '"
            + url + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[1024];
        size_t got = fread(buffer, 1, sizeof buffer, pipe);
        pclose(pipe);
        FileReference reference;
        reference.setFromFileUrl(url);
        EXPECT_EQ(utf8(reference.path), std::string(buffer, got));
    }

    struct Case {
        const char* url;
        const char* path;
    };
    const Case cases[] = {
        {"file:///C:/Music/a%20b.wav", "C:/Music/a b.wav"},
        {"file:c:/x.wav", "c:/x.wav"},
        {"file:///D|/x.wav", "D|/x.wav"},
        {"file:///C:", "C:"},
        {"file:///Cx/y", "/Cx/y"},
        {"file://server/share/a.wav", ""},
        {"file:////server/share/a.wav", ""},
        {"file:relative/a.wav", ""},
        {"file://", ""},
        {"file:", ""},
        {"fil:///a", ""},
        {"/home/me/a.wav", ""},
        {"file:///a%2Fb", ""},
        {"file:///a%00b", ""},
        {"file:///a%zzb", ""},
        {"file:///a%4", ""},
        {"file:///a%ff", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        FileReference reference;
        reference.path = u"stale";
        reference.setFromFileUrl(c.url);
        EXPECT_EQ(utf8(reference.path), c.path);
    }

    FileReference reference;
    std::string longest = "file://" + std::string(1, '/') + std::string(PATH_MAX - 2, 'a');
    reference.setFromFileUrl(longest);
    EXPECT_EQ(reference.path.size(), static_cast<size_t>(PATH_MAX - 1));
    reference.setFromFileUrl(longest + "a");
    EXPECT_TRUE(reference.path.empty());
}

// Drive-letter and relative texts are never looked up; absolute paths are.
TEST(FileReference, Found)
{
    vt::test::TempHome home;
    fs::path file = home.path() / "a.wav";
    std::ofstream(file) << "x";
    fs::path previous = fs::current_path();
    fs::current_path(home.path());
    fs::create_directories(home.path() / "C:");
    std::ofstream(home.path() / "C:/a.wav") << "x";

    FileReference reference;
    reference.path = fromUtf8(file.string());
    EXPECT_TRUE(reference.found());
    reference.path = fromUtf8((home.path() / "b.wav").string());
    EXPECT_FALSE(reference.found());
    for (const char16_t* text : {u"C:/a.wav", u"C:\\a.wav", u"a.wav", u""}) {
        reference.path = text;
        EXPECT_FALSE(reference.found());
    }
    fs::current_path(previous);
    EXPECT_EQ(systemDrive(), "/");

    std::string text = "file:///a/b<c>", suffix;
    splitReferenceSuffix(text, suffix);
    EXPECT_EQ(text, "file:///a/b");
    EXPECT_EQ(suffix, "<c>");
    text = "file:///a<b/c";
    suffix = "kept";
    splitReferenceSuffix(text, suffix);
    EXPECT_EQ(text, "file:///a<b/c");
    EXPECT_EQ(suffix, "kept");
}
