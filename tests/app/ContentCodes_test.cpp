#include "app/contentcodes/ContentCodes.h"

#include <gtest/gtest.h>

#include <set>

using OVN::VLTR::APP::contentCode;
using OVN::VLTR::APP::contentCodeName;
using OVN::VLTR::APP::contentCodeOfName;

TEST(ContentCodes, NamesOfKnownAndUnknownCodes)
{
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x66616374, "Factory"}, // 'fact'
        {contentCode("user"), "User"},
        {0, ""},
        {contentCode("FACT"), ""},
        {0x74636166, ""}, // 'fact' with its bytes reversed
        {contentCode("use "), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentCodeName(c.code), c.name) << std::hex << c.code;
}

TEST(ContentCodes, TableHasFourteenDistinctCodesAndNamesThatMapBack)
{
    // Every code of four lower-case letters or digits that has a name.
    std::set<std::string> names;
    int count = 0;
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (char a : std::string(alphabet))
        for (char b : std::string(alphabet))
            for (char c : std::string(alphabet))
                for (char d : std::string(alphabet)) {
                    const char letters[5] = {a, b, c, d, 0};
                    const uint32_t code = contentCode(letters);
                    const std::string name = contentCodeName(code);
                    if (name.empty())
                        continue;
                    ++count;
                    EXPECT_TRUE(names.insert(name).second) << name;
                    EXPECT_EQ(contentCodeOfName(name), code) << name;
                }
    EXPECT_EQ(count, 14);
    EXPECT_EQ(contentCodeOfName("factory"), 0u);
    EXPECT_EQ(contentCodeOfName(""), 0u);
}
