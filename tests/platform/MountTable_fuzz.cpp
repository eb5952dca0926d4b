#include "platform/detail/MountTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const char kTable[] =
    "20 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "25 20 8:33 / /media/usb\\040stick rw,relatime shared:7 master:2 - exfat /dev/sdc1 rw\n"
    "26 20 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw\n";

// Damaged mount tables (bytes flipped, cut, spaces and escapes thrown in): the parser never
// reads outside the text and every entry it returns has a mount point and a type.
TEST(MountTableFuzz, DamagedTables)
{
    static const char pool[] = " -\\:\n0123456789abc/\x80\xff";
    std::mt19937 rng(11);
    size_t entries = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = kTable;
        const int edits = 1 + rng() % 6;
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = pool[rng() % (sizeof pool - 1)]; break;
            case 1: text.erase(at, 1 + rng() % 8); break;
            default: text.insert(at, 1, pool[rng() % (sizeof pool - 1)]); break;
            }
        }
        if (rng() % 4 == 0)
            text.resize(rng() % (text.size() + 1));
        for (const auto& entry : OVN::GP::detail::parseMountInfo(text)) {
            ASSERT_FALSE(entry.mountPoint.empty()) << text;
            ASSERT_FALSE(entry.fileSystem.empty()) << text;
            ++entries;
        }
    }
    EXPECT_GT(entries, 10000u);
}

} // namespace
