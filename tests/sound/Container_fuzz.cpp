#include "support/ContainerTestSupport.h"

#include "sound/container/core/ItemTree.h"
#include "sound/container/media/AudioSampleItem.h"
#include "sound/container/repository/Repository.h"
#include "sound/container/structure/Resources.h"
#include "sound/container/structure/SubtreeItem.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <random>

namespace OVN::SOUND {
namespace {

using namespace test;

// A fixed number of damaged containers, so that every run tries the same inputs.
constexpr int kRounds = 800;

Bytes containerBytes(Repository& repository)
{
    GP::MemoryStream stream;
    stream.memory().openGrowing(GP::kModeReadWrite, 4096, 1.0f);
    EXPECT_EQ(repository.writeDefault(stream).code(), 0u);
    return Bytes(stream.memory().data(), stream.memory().data() + stream.memory().position());
}

// Seeds: every item class; the same with a large sample and a large packed inner tree; and a
// plain nest of items.
std::vector<Bytes> seeds()
{
    std::vector<Bytes> out;
    {
        Repository repository;
        fillWithEveryItemClass(repository);
        out.push_back(containerBytes(repository));
    }
    {
        Repository repository;
        fillWithEveryItemClass(repository);
        Item& root = *repository.getRoot().item();
        std::unique_ptr<Item> sample = make(kKindAudioSampleItem);
        auto* audio = static_cast<AudioSampleItem*>(sample.get());
        audio->block.allocate(2, 400000);
        for (uint32_t f = 0; f < 400000; ++f)
            audio->block.channel(0)[f] = float(f % 113) / 113.0f;
        auto* packed = static_cast<SubtreeItem*>(root.createChild(kKindSubtreeItem, kDomainId));
        if (packed)
            packed->innerRoot().addChild(sample);
        out.push_back(containerBytes(repository));
    }
    {
        Item nest;
        Item* tip = &nest;
        for (int i = 0; i < 40; ++i)
            tip = tip->createChildWithKey(i % 3 ? uint32_t(kKindItem) : uint32_t(kKindBank), kDomainId, 7);
        out.push_back(writeTree(nest));
    }
    return out;
}

void mutate(Bytes& bytes, std::mt19937& random)
{
    const int edits = int(random() % 6) + 1;
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 7) {
        case 0: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
        case 1: bytes[at] = uint8_t(random()); break;
        case 2: bytes.resize(at); break; // truncated
        case 3: {
            // A length or count field overwritten with a boundary value.
            static const uint32_t values[] = {0, 1, 2, 19, 20, 24, 72, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 513};
            const uint32_t v = values[random() % std::size(values)];
            for (int i = 0; i < 4 && at + size_t(i) < bytes.size(); ++i)
                bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
            break;
        }
        case 4: bytes.erase(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + random() % 64))); break;
        case 5: bytes.insert(bytes.begin() + long(at), size_t(random() % 16), uint8_t(random())); break;
        default: {
            // A stretch copied elsewhere, as damaged files often repeat blocks.
            const size_t from = random() % bytes.size();
            const size_t n = std::min<size_t>(random() % 256, bytes.size() - from);
            Bytes piece(bytes.begin() + long(from), bytes.begin() + long(from + n));
            bytes.insert(bytes.begin() + long(at), piece.begin(), piece.end());
            break;
        }
        }
    }
}

// Reads the damaged bytes as a repository (exactly sized, so ASan sees any read past them),
// writes back what was read, and loads skipped payloads from the same bytes.
void exercise(const Bytes& damaged, std::mt19937& random)
{
    Bytes image = damaged;
    GP::MemoryStream stream;
    stream.memory().openBuffer(GP::kModeRead, image.empty() ? nullptr : image.data(), image.size());
    Repository repository;
    ReadContext context;
    if (random() % 2) {
        context.filterMode = ReadContext::kReadOnlyListed;
        context.filterKinds.insert({kKindPreset, kDomainId});
    }
    if (random() % 4 == 0)
        context.depthLimit = random() % 6;
    const Status status = repository.read(stream, context);
    (void)status;
    GP::MemoryStream out;
    out.memory().openGrowing(GP::kModeReadWrite, 4096, 1.0f);
    repository.writeDefault(out);
    if (context.filterMode != ReadContext::kReadAll) {
        context.filterMode = ReadContext::kReadAll;
        repository.loadItem(repository.getRoot(), stream, context, 0xFFFFFFFF);
        repository.writeDefault(out);
    }
}

TEST(ContainerFuzz, DamagedContainersNeverCrashTheReader)
{
    const std::vector<Bytes> inputs = seeds();
    std::mt19937 random(4242);
    for (int round = 0; round < kRounds; ++round) {
        Bytes damaged = inputs[size_t(round) % inputs.size()];
        mutate(damaged, random);
        exercise(damaged, random);
    }
    // The seeds themselves still read and write back unchanged.
    for (const Bytes& seed : inputs) {
        Bytes image = seed;
        GP::MemoryStream stream;
        stream.memory().openBuffer(GP::kModeRead, image.data(), image.size());
        const ItemFrameList frames = peekItemFrames(stream);
        ASSERT_FALSE(frames.empty());
        std::unique_ptr<Item> root = make(frames.front().kindId);
        ReadContext context;
        ASSERT_EQ(readItemTree(*root, stream, context).code(), 0u);
        EXPECT_EQ(writeTree(*root), seed);
    }
}

TEST(ContainerFuzz, EveryTruncationOfASmallContainerIsRefused)
{
    Repository repository;
    fillWithEveryItemClass(repository);
    const Bytes full = containerBytes(repository);
    std::mt19937 random(1);
    for (size_t length = 0; length < full.size(); length += 1 + random() % 7) {
        Bytes cut(full.begin(), full.begin() + long(length));
        GP::MemoryStream stream;
        stream.memory().openBuffer(GP::kModeRead, cut.empty() ? nullptr : cut.data(), cut.size());
        Repository back;
        EXPECT_FALSE(back.readDefault(stream).isSuccess()) << length;
    }
}

TEST(ContainerFuzz, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Records nested far beyond the cap, built from the inside out by hand.
    Item leaf;
    Bytes nested = writeTree(leaf);
    for (int depth = 0; depth < 600; ++depth) {
        Bytes parent;
        putU64(parent, 0);
        putU32(parent, 1);
        putU32(parent, kItemMagic);
        putU32(parent, 1);
        putU32(parent, 0);
        parent.insert(parent.end(), nested.begin() + 24, nested.begin() + 40); // any identity
        parent.insert(parent.end(), nested.begin() + 40, nested.begin() + 64); // base frame
        putU32(parent, 1);
        putU32(parent, 1);
        putU32(parent, 0);
        putU32(parent, kDomainId);
        putU32(parent, depth % 2 ? uint32_t(kKindItem) : 999u);
        parent.insert(parent.end(), nested.begin(), nested.end());
        setU64At(parent, 0, parent.size());
        nested.swap(parent);
    }
    Item root;
    EXPECT_EQ(readTree(root, nested).code(), Status::kTooDeep);
}

} // namespace
} // namespace OVN::SOUND
