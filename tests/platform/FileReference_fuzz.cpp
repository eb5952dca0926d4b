// Damaged and random stored file references; built with AddressSanitizer as well.
#include "platform/FileReference.h"
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace OVN::GP;

TEST(FileReferenceFuzz, RandomAndCutRecordsNeverFail)
{
    std::mt19937 random(20261216);
    const std::vector<std::vector<uint8_t>> seeds = {
        {2, 0, 0, 0, 1, 1, 3, 0, 0, 0, 'D', ':', '\\', 4, 0, 0, 0, 'a', '\\', 'b', 'c', 1, 0, 0, 0, 'n', 1, 0, 0, 0, 'e'},
        {2, 0, 0, 0, 2, 1, 2, 0, 0, 0, 'H', 'D', 3, 0, 0, 0, 'a', ':', 'b', 0, 0, 0, 0, 0, 0, 0, 0},
        {3, 0, 0, 0, 3, 1, 'f', 'i', 'l', 'e', ':', '/', '/', '/', 'a', '%', '2', '0', '<', 'x', 0},
        {3, 0, 0, 0, 1, 1, 'f', 'i', 'l', 'e', ':', '/', '/', '/', 'C', ':', '/', 'a', 0},
    };
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
        switch (random() % 3) {
        case 0: // flip bytes
            for (int i = 0, n = 1 + random() % 4; i < n; ++i)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            break;
        case 1: // cut
            bytes.resize(random() % (bytes.size() + 1));
            break;
        default: // random tail
            for (int i = 0, n = random() % 64; i < n; ++i)
                bytes.push_back(static_cast<uint8_t>(random()));
            break;
        }
        MemoryStream stream;
        stream.memory().openBuffer(kModeRead, bytes.empty() ? nullptr : bytes.data(), bytes.size());
        stream.setByteOrder(random() % 2 ? kByteOrderNative : kByteOrderSwapped);
        FileReference reference = readFileReference(stream);
        EXPECT_LE(reference.path.size(), 8192u);
    }
}
