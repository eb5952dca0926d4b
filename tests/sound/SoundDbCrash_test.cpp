// A process killed inside a commit leaves the previous commit whole and the file sound; the
// next process takes the lock over from the dead one.
#include "support/SoundDbFixture.h"

#include "sound/db/Items.h"

#include "sys/metakit/Storage.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OVN::DB;
using vt_test::SoundDbTest;

namespace {

void addNamed(int first, int count)
{
    const int32_t url = findPropertyKey(kUrlKey);
    const int32_t name = findPropertyKey(kNameKey);
    for (int i = first; i < first + count; ++i) {
        const int32_t item = findItemByValue(findPropertyValue(url, "p" + std::to_string(i) + ".vtqr", true));
        setItemProperty(item, name, Value("Preset " + std::to_string(i)));
        addItemAttribute(item, i % 2 ? "Odd" : "Even");
    }
}

} // namespace

TEST_F(SoundDbTest, KilledInsideACommitLeavesThePreviousCommit)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        open();
        addNamed(0, 50);
        Database::instance().commit();
        addNamed(50, 50);
        setItemProperty(0, findPropertyKey(kNameKey), Value("Renamed"));
        removeItem(1);
        metakit::Storage::setCommitRowHook([](int rows) {
            if (rows == 40)
                raise(SIGKILL);
        });
        Database::instance().commit();
        _exit(3); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    const std::string check = vt_test::run(std::string(VT_PYTHON) +
                                           " -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])\" " +
                                           dbPath);
    EXPECT_EQ(check, "ok\n");

    ASSERT_FALSE(open());
    EXPECT_FALSE(storage().readOnly);
    ASSERT_EQ(storage().items.size(), 50);
    EXPECT_EQ(storage().deadItems.size(), 0);
    const int32_t name = findPropertyKey(kNameKey);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(getPropertyValue(findItemProperty(i, name)).text(), "Preset " + std::to_string(i));
        EXPECT_TRUE(hasItemAttribute(i, i % 2 ? "Odd" : "Even"));
    }
    EXPECT_EQ(storage().attributes.subview(1, Col::TextUsedBy).size(), 25);
    // The dead process's lock row was replaced by this one's.
    metakit::Storage lock(dbPath + "Lock", false);
    metakit::View rows = lock.getAs("Lock[PID:I,Name:B,Debug:S]");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.getInt(0, 0), getpid());
}
