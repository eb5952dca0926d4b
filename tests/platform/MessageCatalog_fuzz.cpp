// Damaged message catalogs: cut, with header fields and table entries pointing outside the
// image, with overlapping strings, and randomly mutated. None may crash, read outside the
// image, or take memory out of proportion to the image.

#include "platform/Language.h"
#include "platform/MessageCatalog.h"
#include "platform/ResourceRegistry.h"
#include "support/MoFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <random>
#include <string>

namespace OVN::GP {
namespace {

constexpr size_t kHeaderBytes = 28;
constexpr size_t kFullEntries = 7; // the translated texts of messages_de.po
constexpr long kPeakGrowthLimitKiB = 64 * 1024;

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void putU32(std::string& image, size_t offset, uint32_t value, bool bigEndian)
{
    for (size_t i = 0; i < 4; ++i) {
        const unsigned shift = bigEndian ? 8 * (3 - i) : 8 * i;
        image[offset + i] = static_cast<char>((value >> shift) & 0xFF);
    }
}

struct Image {
    const char* endianness;
    bool bigEndian;
    std::string bytes;
};

class DamagedCatalog : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (Image& image : s_images) {
            image.bytes = MoFiles::compileMoImage("messages_de.po", image.endianness);
            ASSERT_GT(image.bytes.size(), kHeaderBytes);
        }
    }
    static Image s_images[2];
};

Image DamagedCatalog::s_images[2] = {{"big", true, {}}, {"little", false, {}}};

TEST_F(DamagedCatalog, ACutImageKeepsTheEntriesBeforeTheCut)
{
    for (const Image& image : s_images) {
        SCOPED_TRACE(image.endianness);
        size_t previous = 0;
        for (size_t length = 0; length <= image.bytes.size(); ++length) {
            const size_t entries = MoFiles::catalogFromImage(image.bytes.substr(0, length))->entryCount();
            if (length < kHeaderBytes) {
                EXPECT_EQ(entries, 0u) << length;
            }
            EXPECT_GE(entries, previous) << length;
            previous = entries;
        }
        EXPECT_EQ(previous, kFullEntries);
    }
}

TEST_F(DamagedCatalog, HeaderFieldsAndTableEntriesBeyondTheImageAreRefused)
{
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        size_t maxEntries;
    };
    const Case cases[] = {
        {"wrong magic", 0, 0x12345678, 0},
        {"revision 1", 4, 1, 0},
        {"no strings", 8, 0, 0},
        {"count far beyond the tables", 8, 0xFFFFFFFF, SIZE_MAX},
        {"originals table beyond the end", 12, 0xFFFFFFF8, 0},
        {"originals table just past the end", 12, 0x7FFFFFFF, 0},
        {"translations table beyond the end", 16, 0xFFFFFFF0, 0},
        // The first table entry is the header's; the second is the first text.
        {"text length beyond the end", 28 + 8, 0x7FFFFFFF, 0},
        {"text offset beyond the end", 28 + 12, 0xFFFFFFF0, 0},
        {"text running past the end", 28 + 8, 0x00100000, 0},
    };
    const long peakBefore = peakResidentKiB();
    for (const Image& image : s_images) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(image.endianness) + ": " + c.what);
            std::string damaged = image.bytes;
            putU32(damaged, c.offset, c.value, image.bigEndian);
            const size_t entries = MoFiles::catalogFromImage(damaged)->entryCount();
            EXPECT_LE(entries, std::min(c.maxEntries, damaged.size() / 8));
        }
    }
    EXPECT_LT(peakResidentKiB() - peakBefore, kPeakGrowthLimitKiB);
}

// Every table entry points into one long text at a different start: the texts are distinct
// and together far longer than the image, which must not all be kept.
TEST(DamagedCatalogImage, OverlappingStringsTakeMemoryInProportionToTheImage)
{
    constexpr uint32_t kCount = 4096;
    constexpr uint32_t kTextBytes = 64 * 1024;
    constexpr uint32_t kOriginals = kHeaderBytes;
    constexpr uint32_t kTranslations = kOriginals + 8 * kCount;
    constexpr uint32_t kText = kTranslations + 8 * kCount;
    std::string image(kText + kTextBytes + 1, 'x');
    image.back() = '\0';
    putU32(image, 0, 0x950412DE, false);
    putU32(image, 4, 0, false);
    putU32(image, 8, kCount, false);
    putU32(image, 12, kOriginals, false);
    putU32(image, 16, kTranslations, false);
    for (uint32_t i = 0; i < kCount; ++i) {
        for (uint32_t table : {kOriginals, kTranslations}) {
            putU32(image, table + 8 * i, kTextBytes - i, false);
            putU32(image, table + 8 * i + 4, kText + i, false);
        }
    }
    const long peakBefore = peakResidentKiB();
    const size_t entries = MoFiles::catalogFromImage(image)->entryCount();
    // Unbounded, 4096 entries of about 2 x 62 KiB each (half a GiB) would be kept.
    EXPECT_LE(entries, 2 * image.size() / (2 * (kTextBytes - kCount)) + 1);
    EXPECT_GT(entries, 0u);
    EXPECT_LT(peakResidentKiB() - peakBefore, kPeakGrowthLimitKiB);
}

TEST_F(DamagedCatalog, RandomMutationsNeverCrash)
{
    std::mt19937 random(20240101);
    constexpr int kRounds = 3000;
    for (const Image& image : s_images) {
        std::uniform_int_distribution<size_t> anywhere(0, image.bytes.size() - 1);
        // Most damage goes to the header and the tables, where it changes what is read.
        std::uniform_int_distribution<size_t> tables(0, std::min<size_t>(image.bytes.size(), 28 + 16 * 9) - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> edits(1, 8);
        for (int round = 0; round < kRounds; ++round) {
            std::string damaged = image.bytes;
            for (int edit = edits(random); edit > 0; --edit)
                damaged[(round % 4 == 0 ? anywhere : tables)(random)] = static_cast<char>(byte(random));
            if (round % 5 == 0)
                damaged.resize(anywhere(random));
            const size_t entries = MoFiles::catalogFromImage(damaged)->entryCount();
            ASSERT_LE(entries, damaged.size() / 8) << "round " << round;
        }
    }
}

TEST_F(DamagedCatalog, ACutCatalogResourceLoadsWhatPrecedesTheCut)
{
    // A catalog that no module carries but the registry holds, cut inside its last text.
    const std::string& full = s_images[1].bytes;
    static std::string cut;
    cut = full.substr(0, full.size() - 5);
    ResourceRegistry::add("damaged_ZZZ", std::strlen("damaged_ZZZ"), cut.data(), cut.size());
    setLanguage("ZZZ");
    MessageCatalog catalog("damaged");
    EXPECT_LT(catalog.entryCount(), kFullEntries);
    EXPECT_EQ(catalog.entryCount(), MoFiles::catalogFromImage(cut)->entryCount());
}

} // namespace
} // namespace OVN::GP
