#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using OVN::GP::Uuid;

namespace {

// Runs Debian's Python and returns its standard output.
std::string runPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::string command = std::string(VT_PYTHON) + " -c '" + script + "'";
    for (const std::string& argument : arguments)
        command += " " + argument; // hexadecimal digits and dashes only
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string output;
    char buffer[256];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = pclose(pipe);
    return status == 0 ? output : "python failed: " + output;
}

bool isVersion4Text(const std::string& text) {
    return text.size() == 36 && text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

TEST(Uuid, DefaultIsAllZero) {
    EXPECT_EQ(Uuid().toString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, WritesBytesInTextOrder) {
    std::array<uint8_t, 16> bytes;
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(0x10 * i + 15 - i);
    EXPECT_EQ(Uuid(bytes).toString(), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
}

TEST(Uuid, ParsesAnyTextWithExactly32HexDigits) {
    const Uuid expected = Uuid::fromString("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(expected.toString(), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    for (const char* text : {"{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}", "6ba7b8109dad11d180b400c04fd430c8",
                             " 6ba7b810 9dad 11d1 80b4 00c04fd430c8 ", "x6ba7b810-9dad-11d1-80b4-00c04fd430c8!"}) {
        EXPECT_EQ(Uuid::fromString(text), expected) << text;
        EXPECT_EQ(Uuid::fromString(std::string(text)), expected) << text;
    }
    const std::string message = "input string cannot be interpreted as UUID (must contain exactly 32 hex digits)";
    for (const char* text : {"urn:uuid:6ba7b810-9dad-11d1-80b4-00c04fd430c8", // the "d" of uuid is a 33rd digit
                             "6ba7b810-9dad-11d1-80b4-00c04fd430c", "", "not a uuid at all",
                             "6ba7b810-9dad-11d1-80b4-00c04fd430c8-00"}) {
        try {
            Uuid::fromString(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_THROW(Uuid::fromString(static_cast<const char*>(nullptr)), std::invalid_argument);
}

TEST(Uuid, RandomValuesAreVersion4AndPythonReadsThemSo) {
    std::vector<std::string> texts;
    std::set<std::string> distinct;
    Uuid previous;
    for (int i = 0; i < 40; ++i) {
        Uuid value;
        value.generateRandom();
        EXPECT_NE(value, previous);
        previous = value;
        const std::string text = value.toString();
        EXPECT_TRUE(isVersion4Text(text)) << text;
        EXPECT_EQ(Uuid::fromString(text), value);
        distinct.insert(text);
        texts.push_back(text);
        const Uuid fast = ovn::commons::fastRandomUuid();
        EXPECT_TRUE(isVersion4Text(fast.toString())) << fast.toString();
        texts.push_back(fast.toString());
        distinct.insert(fast.toString());
    }
    EXPECT_EQ(distinct.size(), texts.size());
    const char* script = "import uuid,sys\n"
                         "for a in sys.argv[1:]:\n"
                         "    u=uuid.UUID(a)\n"
                         "    assert u.version==4 and u.variant==uuid.RFC_4122 and str(u)==a, a\n"
                         "print(\"ok\")";
    EXPECT_EQ(runPython(script, texts), "ok\n");
}

TEST(Uuid, ReadsPythonsTextForms) {
    const std::string output =
        runPython("import uuid\nu=uuid.uuid4()\nprint(str(u)); print(u.urn[9:].upper()); print(\"{%s}\" % u.hex)", {});
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    ASSERT_EQ(lines.size(), 3u) << output;
    for (const std::string& line : lines)
        EXPECT_EQ(Uuid::fromString(line).toString(), lines[0]) << line;
}

} // namespace
