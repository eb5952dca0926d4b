#include "sys/os/UserDirs.h"

#include <gtest/gtest.h>

using sys::os::parseUserDirs;

// The forms of user-dirs.dirs lines, each as a shell sourcing the file reads it.
TEST(UserDirs, ParsesTheFileLikeTheShell)
{
    struct Case {
        const char* line;
        const char* name;
        const char* value; // nullptr: no folder for that name
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", "DOCUMENTS", "/h/Documents"},
        {"XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"", "DOCUMENTS", "/h/Docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "DOCUMENTS", "/h"},
        {"  \tXDG_MUSIC_DIR=\"/srv/music\"  # comment", "MUSIC", "/srv/music"},
        {"XDG_MUSIC_DIR=/srv/music", "MUSIC", "/srv/music"},
        {"XDG_MUSIC_DIR=$HOME/m # c", "MUSIC", "/h/m"},
        {"XDG_PICTURES_DIR=\"$HOME/a \\\"q\\\" \\\\ \\$ \\` b\"", "PICTURES", "/h/a \"q\" \\ $ ` b"},
        {"XDG_PICTURES_DIR=\"$HOME/keep\\n\"", "PICTURES", "/h/keep\\n"},
        {"XDG_TEMPLATES_DIR=\"$HOME/T\"\r", "TEMPLATES", "/h/T"},
        // Not the file's forms: skipped, so the caller falls back.
        {"XDG_DOCUMENTS_DIR=\"Documents\"", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/Documents\"", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$XDG_OTHER/Documents\"", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOME/$(rm -rf x)\"", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOME/`id`\"", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\" trailing", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=/a b", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=", "DOCUMENTS", nullptr},
        {"XDG_DOCUMENTS_DIR=\"\"", "DOCUMENTS", nullptr},
        {"# XDG_DOCUMENTS_DIR=\"/x\"", "DOCUMENTS", nullptr},
        {"export XDG_DOCUMENTS_DIR=\"/x\"", "DOCUMENTS", nullptr},
        {"XDG-DOCUMENTS_DIR=\"/x\"", "DOCUMENTS", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto dirs = parseUserDirs(c.line, "/h");
        auto it = dirs.find(c.name);
        if (c.value == nullptr)
            EXPECT_EQ(it, dirs.end());
        else if (it == dirs.end())
            ADD_FAILURE() << "no value";
        else
            EXPECT_EQ(it->second, c.value);
    }
}

TEST(UserDirs, LaterAssignmentsWinAndEmptyOnesRemove)
{
    auto dirs = parseUserDirs("XDG_A_DIR=\"/1\"\nXDG_A_DIR=\"/2\"\nXDG_B_DIR=\"/b\"\nXDG_B_DIR=\"\"\n"
                              "XDG_C_DIR=\"/c\"\nXDG_C_DIR=\"relative\"\n",
                              "/h");
    EXPECT_EQ(dirs["A"], "/2");
    EXPECT_EQ(dirs.count("B"), 0u);
    EXPECT_EQ(dirs["C"], "/c");
}
