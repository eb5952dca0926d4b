// Attribute-definition files: accepted versions, the parsing rules, the user attribute file
// with its tag-level sets, user-set operations and a failed write.
#include "support/SoundDbFixture.h"

#include "sound/db/AttributeDefinitions.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/db/Sets.h"

#include <sys/stat.h>

using namespace OVN::DB;
using vt_test::SoundDbTest;

namespace {

std::u16string writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return OVN::GP::utf8ToWide(path);
}

// The set names and members of a user file, read with Python's XML parser.
std::string setsInFile(const std::string& path)
{
    return vt_test::run(std::string(VT_PYTHON) +
                        " -c \"import sys, xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot();"
                        " print(r.get('version')); [print(s.get('name'), [a.get('name') for a in s.findall('attribute')])"
                        " for s in r.iter('set')]\" '" + path + "'");
}

} // namespace

TEST_F(SoundDbTest, AttributeFileVersionsAndRoot)
{
    ASSERT_FALSE(open());
    struct Case {
        const char* text;
        bool loads;
    };
    const Case cases[] = {
        {"<talvrin2-attribute-definition version='100'><attributes/></talvrin2-attribute-definition>", false},
        {"<talvrin2-attribute-definition version='101'><attributes/></talvrin2-attribute-definition>", true},
        {"<talvrin2-attribute-definition version='110'><other/></talvrin2-attribute-definition>", true},
        {"<talvrin2-attribute-definition version='111'><attributes/></talvrin2-attribute-definition>", false},
        {"<talvrin2-attribute-definition version='105x'><attributes/></talvrin2-attribute-definition>", false},
        {"<talvrin2-attribute-definition version='105'></talvrin2-attribute-definition>", false},
        {"<other version='105'><attributes/></other>", false},
        {"<talvrin2-attribute-definition version='105'><attributes>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(loadAttributeDefinitions(writeFile(dir + "/f.tlva", c.text), false), c.loads);
    }
    EXPECT_FALSE(loadAttributeDefinitions(OVN::GP::utf8ToWide(dir + "/missing.tlva"), false));
}

TEST_F(SoundDbTest, AttributeFileParsingRules)
{
    ASSERT_FALSE(open());
    initBuiltInProperties();
    const char* text = R"(<talvrin2-attribute-definition version="110"><attributes>
      <set derive-from="Rating"><attribute name="no"/></set>
      <set derive-from="Components" name="Parts"/>
      <set derive-from="Moods"><attribute name="no"/></set>
      <set apply-to="Guitars"/>
      <set name="Styles" select="multi" query="and" allow-edit="no" sort="true">
        <attribute name="Rock"/><attribute name="Jazz" platform="Mac"/><attribute name="Pop" platform="windows"/>
        <attribute name="Blues" platform="Windows"/><attribute/><attribute name=""/><attribute name="Rock"/>
      </set>
      <set name="Styles"><attribute name="Funk"/></set>
      <sets apply-to="Bass"><set name="Hidden" hide="yes"/><set name="Shown"/></sets>
      <set/>
      <tree name="T"><pair apply-to="X"><first name="a"/><second name="b"/></pair></tree>
      <tree name="Bad"><pair><third/></pair></tree>
      <tree name=""/>
    </attributes></talvrin2-attribute-definition>)";
    ASSERT_TRUE(loadAttributeDefinitions(writeFile(dir + "/f.tlva", text), false));
    const DefinitionTables& t = definitionTables();
    EXPECT_EQ(t.definitions.at("Rating").kind, 1);
    EXPECT_EQ(t.definitions.at("Rating").property, "Rating");
    EXPECT_EQ(t.definitions.at("Components").kind, 2);
    EXPECT_EQ(t.definitions.at("Components").title, "Parts");
    EXPECT_TRUE(t.definitions.at("Moods").derivesFromSet);
    EXPECT_EQ(findSet("Rating"), -1);
    EXPECT_EQ(findSet("Moods"), -1);
    EXPECT_EQ(t.definitions.at("Guitars").title, "Guitars");
    const SetDefinition& styles = t.definitions.at("Styles");
    EXPECT_EQ(styles.selectMode, 2);
    EXPECT_EQ(styles.queryOperator, 1);
    EXPECT_FALSE(styles.allowEdit);
    EXPECT_TRUE(styles.sort);
    // The second "Styles" keeps the first definition but sets the members.
    EXPECT_EQ(getSetMembers(findSet("Styles")).items(), std::vector<std::string>{"Funk"});
    EXPECT_EQ(t.applyTo.at("Bass"), std::set<std::string>{"Shown"});
    EXPECT_EQ(t.reverseApplyTo.at("Hidden"), std::set<std::string>{"Bass"});
    EXPECT_TRUE(t.topLevelKeys.count("Styles"));
    EXPECT_FALSE(t.topLevelKeys.count("Shown"));
    ASSERT_EQ(t.trees.size(), 1u);
    EXPECT_EQ(t.trees[0].first, "a");
    EXPECT_EQ(t.trees[0].applyTo, "X");
    EXPECT_TRUE(t.userKeys.empty());
    EXPECT_TRUE(t.applyToStack.empty());

    const char* first = R"(<talvrin2-attribute-definition version="110"><attributes>
      <set name="Only"><attribute name="Rock"/><attribute name="Jazz" platform="Mac"/><attribute name="Blues" platform="Windows"/></set>
    </attributes></talvrin2-attribute-definition>)";
    ASSERT_TRUE(loadAttributeDefinitions(writeFile(dir + "/g.tlva", first), false));
    EXPECT_EQ(getSetMembers(findSet("Only")).items(), (std::vector<std::string>{"Rock", "Blues"}));
}

TEST_F(SoundDbTest, MissingUserFileGetsTheTagLevelSets)
{
    ASSERT_FALSE(open());
    addSetMember(findOrAddSet("RP://__First-Level-Tags__"), "Amps");
    EXPECT_FALSE(Config::loadUserAttributes());
    const std::string path = dir + "/User.tlva";
    EXPECT_EQ(setsInFile(path), "110\n"
                                "CP://__First-Level-Tags__ []\n"
                                "CP://__Root-Level-Tags__ []\n"
                                "CP://__Second-Level-Tags__ []\n"
                                "RP://__First-Level-Tags__ ['Amps']\n"
                                "RP://__Root-Level-Tags__ []\n"
                                "RP://__Second-Level-Tags__ []\n");
    EXPECT_TRUE(OVN::PM::MGR::userFileHasLevelSets(path, tagLevelKeys()));
    EXPECT_FALSE(defineUserSet("RP://__Root-Level-Tags__"));

    EXPECT_TRUE(defineUserSet("Mine"));
    addSetMember(findSet("Mine"), "One");
    addSetMember(findSet("Mine"), "Two");
    EXPECT_FALSE(removeAttributeFromUserSet("Mine", "Three"));
    EXPECT_FALSE(removeAttributeFromUserSet("Nobody", "One"));
    EXPECT_TRUE(removeAttributeFromUserSet("Mine", "One"));
    EXPECT_NE(setsInFile(path).find("Mine ['Two']"), std::string::npos);
    EXPECT_TRUE(removeUserSet("Mine"));
    EXPECT_FALSE(removeUserSet("Mine"));
    EXPECT_EQ(setsInFile(path).find("Mine"), std::string::npos);
    EXPECT_GE(findSet("Mine"), 0);
    EXPECT_TRUE(getSetMembers(findSet("Mine")).empty());

    // The file is read back at the next start: loaded and complete, nothing redefined.
    Config::shutdown();
    definitionTables() = DefinitionTables();
    ASSERT_FALSE(open());
    EXPECT_TRUE(Config::loadUserAttributes());
    EXPECT_EQ(definitionTables().userKeys.size(), 6u);
    EXPECT_EQ(getSetMembers(findSet("RP://__First-Level-Tags__")).items(), std::vector<std::string>{"Amps"});
}

TEST_F(SoundDbTest, FailedUserFileWriteLeavesThePreviousFile)
{
    ASSERT_FALSE(open());
    ASSERT_TRUE(defineUserSet("Mine"));
    const std::string path = dir + "/User.tlva";
    const std::string before = vt_test::readFile(path);
    ASSERT_FALSE(before.empty());
    // A folder in the way of the rename makes the write fail; the old file is moved aside
    // first so the replacement is what fails, not the reading.
    ASSERT_EQ(std::rename(path.c_str(), (path + ".keep").c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    addSetMember(findSet("Mine"), "X");
    testing::internal::CaptureStderr();
    writeUserFile();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot write"), std::string::npos) << log;
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No temporary file is left behind.
    EXPECT_EQ(vt_test::run("ls -A '" + dir + "' | grep -c 'User.tlva.'"), "1\n"); // only User.tlva.keep
    EXPECT_EQ(vt_test::readFile(path + ".keep"), before);
}
