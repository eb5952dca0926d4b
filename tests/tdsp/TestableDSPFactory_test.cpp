#include "tdsp/util/ModuleResources.h"
#include "tdsp/util/ResourceSet.h"
#include "support/NullTestableDSP.h"
#include "tdsp/wrapper/TestableDSPFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

// A resource blob carried by this test program the way a module carries one: an ELF note of the
// owner "HVXRESEMBED" holding the resource name, a zero byte and the blob. The blob's index
// names "a" (5 bytes "hello") and "b" (the first 2 of them); then the empty name ends it.
asm(R"(
    .pushsection .note.hvxresembed,"a",@note
    .balign 4
    .long 12
    .long 9f - 8f
    .long 1
    .asciz "HVXRESEMBED"
    .balign 4
8:  .asciz "HvxResEmbed"
    .byte 'a', 0
    .long 21, 5
    .byte 'b', 0
    .long 21, 2
    .byte 0
    .ascii "hello"
9:  .balign 4
    .popsection
)");

namespace {

using TestableDSPFactory::createInstance;
using TestableDSPFactory::getInstanceName;

struct Calls {
    std::vector<std::pair<DSP::ChannelConfig, float>> created;
    int destroyed = 0;
};

class RecordingDSP : public tdsp_test::NullTestableDSP {
public:
    explicit RecordingDSP(Calls& calls) : m_calls(calls) {}
    ~RecordingDSP() override { ++m_calls.destroyed; }

private:
    Calls& m_calls;
};

std::vector<TestableDSPFactoryEntry> testRegistry(Calls& calls)
{
    return {
        {"Recording",
         [&calls](DSP::ChannelConfig config, float rate) -> std::unique_ptr<TDSP::v1::TestableDSP> {
             calls.created.emplace_back(config, rate);
             return std::make_unique<RecordingDSP>(calls);
         }},
        {"Refusing", [](DSP::ChannelConfig, float) -> std::unique_ptr<TDSP::v1::TestableDSP> { return nullptr; }},
        {"Throwing", [](DSP::ChannelConfig, float) -> std::unique_ptr<TDSP::v1::TestableDSP> { throw std::bad_alloc(); }},
    };
}

TEST(TestableDSPFactory, TheRegistryHoldsTheMaximizer)
{
    const auto& registry = TestableDSPFactory::factoryInstances();
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0].name, String("Maximizer"));
    EXPECT_TRUE(static_cast<bool>(registry[0].creator));
    EXPECT_EQ(&registry, &TestableDSPFactory::factoryInstances()); // filled once
}

TEST(TestableDSPFactory, InstanceNamesGoOnlyIntoBuffersThatHoldThem)
{
    const auto& registry = TestableDSPFactory::factoryInstances();
    struct Case {
        std::uint32_t index;
        std::uint32_t size;
        bool written;
    };
    for (const Case c : {Case{0, 10, true}, Case{0, 16, true}, Case{0, 9, false}, Case{0, 0, false},
                         Case{1, 16, false}, Case{0xFFFFFFFFu, 16, false}}) {
        std::vector<char> buffer(20, 'x');
        EXPECT_EQ(getInstanceName(registry, c.index, c.size, buffer.data()), c.written) << c.index << "/" << c.size;
        std::string expected(20, 'x');
        if (c.written)
            expected.replace(0, c.size, std::string("Maximizer") + std::string(c.size - 9, '\0'));
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected) << c.index << "/" << c.size;
    }
}

TEST(TestableDSPFactory, CreationPassesTheParsedOptionsToTheIndexedCreator)
{
    Calls calls;
    const auto registry = testRegistry(calls);
    const char* stereo[] = {"48000.000000", "Stereo", "ignored"};
    TDSP::v1::TestableDSP* first = createInstance(registry, 0, 2, stereo);
    ASSERT_NE(first, nullptr);
    const char* mapping[] = {"96000", "5->5"};
    TDSP::v1::TestableDSP* second = createInstance(registry, 0, 2, mapping);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(calls.created.size(), 2u);
    EXPECT_EQ(calls.created[0], std::make_pair(DSP::ChannelConfig::Stereo, 48000.0f));
    EXPECT_EQ(calls.created[1], std::make_pair(static_cast<DSP::ChannelConfig>(17), 96000.0f));

    // Released through the virtual destructor, one at a time.
    delete first;
    EXPECT_EQ(calls.destroyed, 1);
    delete second;
    EXPECT_EQ(calls.destroyed, 2);
}

TEST(TestableDSPFactory, BadOptionsOrIndexCreateNothing)
{
    Calls calls;
    const auto registry = testRegistry(calls);
    const char* good[] = {"48000", "Stereo", "extra"};
    const char* zeroRate[] = {"0", "Stereo"};
    const char* unknownLayout[] = {"48000", "LCR"};
    EXPECT_EQ(createInstance(registry, 0, 1, good), nullptr);
    EXPECT_EQ(createInstance(registry, 0, 3, good), nullptr);
    EXPECT_EQ(createInstance(registry, 0, 2, zeroRate), nullptr);
    EXPECT_EQ(createInstance(registry, 0, 2, unknownLayout), nullptr);
    EXPECT_EQ(createInstance(registry, 3, 2, good), nullptr);
    EXPECT_TRUE(calls.created.empty());
    // A creator that cannot build answers null; one that throws passes its exception on.
    EXPECT_EQ(createInstance(registry, 1, 2, good), nullptr);
    EXPECT_THROW(createInstance(registry, 2, 2, good), std::bad_alloc);
}

TEST(TestableDSPFactory, CreationInstallsTheModulesEmbeddedResources)
{
    Calls calls;
    const auto registry = testRegistry(calls);
    const char* bad[] = {"0", "Stereo"};
    EXPECT_EQ(createInstance(registry, 0, 2, bad), nullptr); // installs before the options are read
    HvxBase::ResourceSet& resources = HvxBase::getResourceSet();
    ASSERT_TRUE(resources.isInstalled());
    const auto hello = resources.find("a");
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello->data()), hello->size()), "hello");
    ASSERT_TRUE(resources.find("b").has_value());
    EXPECT_EQ(resources.find("b")->size(), 2u);
    EXPECT_FALSE(resources.find("c").has_value());
    EXPECT_FALSE(resources.find("").has_value());
}

TEST(ModuleResources, ModulesWithoutTheBlobGiveNoSource)
{
    EXPECT_FALSE(HvxBase::findModuleResourceEmbedSource(nullptr, "HvxResEmbed").has_value());
    const void* libc = HvxBase::getModuleBase(reinterpret_cast<const void*>(&std::strlen));
    ASSERT_NE(libc, nullptr);
    EXPECT_FALSE(HvxBase::findModuleResourceEmbedSource(libc, "HvxResEmbed").has_value());
    static const char local = 0;
    const void* self = HvxBase::getModuleBase(&local);
    EXPECT_TRUE(HvxBase::findModuleResourceEmbedSource(self, "HvxResEmbed").has_value());
    EXPECT_FALSE(HvxBase::findModuleResourceEmbedSource(self, "OtherName").has_value());
}

std::vector<std::byte> blob(std::initializer_list<int> bytes)
{
    std::vector<std::byte> out;
    for (int b : bytes)
        out.push_back(static_cast<std::byte>(b));
    return out;
}

TEST(ModuleResources, BlobIndexIsCheckedAgainstTheBlobSize)
{
    EXPECT_FALSE(HvxBase::LoadResourceEmbedSource({}).has_value());
    const auto empty = blob({0});
    const auto emptySource = HvxBase::LoadResourceEmbedSource(empty);
    ASSERT_TRUE(emptySource.has_value());
    EXPECT_FALSE((*emptySource)("a").has_value());

    // "a": offset 21 size 2, then "a" again (ignored); data "XY".
    const auto duplicate = blob({'a', 0, 21, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 22, 0, 0, 0, 1, 0, 0, 0, 0, 'X', 'Y'});
    auto source = HvxBase::LoadResourceEmbedSource(duplicate);
    ASSERT_TRUE(source.has_value());
    const auto a = (*source)("a");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->data(), duplicate.data() + 21);
    EXPECT_EQ(a->size(), 2u);
    const auto zeroSized = blob({'z', 0, 10, 0, 0, 0, 0, 0, 0, 0, 0});
    source = HvxBase::LoadResourceEmbedSource(zeroSized);
    ASSERT_TRUE(source.has_value());
    ASSERT_TRUE((*source)("z").has_value());
    EXPECT_NE((*source)("z")->data(), nullptr);
    EXPECT_EQ((*source)("z")->size(), 0u);

    const std::vector<std::byte> malformed[] = {
        blob({'a', 0, 11, 0, 0, 0, 5, 0, 0, 0, 0}),                     // runs past the end
        blob({'a', 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}),          // wraps past 32 bits
        blob({'a', 0, 0, 0, 0, 0, 0, 0, 0}),                            // fields cut short
        blob({'a', 'b', 'c'}),                                          // no terminator
        blob({'a', 0, 0, 0, 0, 0, 1, 0, 0, 0}),                         // no empty last name
    };
    for (const auto& bytes : malformed)
        EXPECT_FALSE(HvxBase::LoadResourceEmbedSource(bytes).has_value()) << bytes.size();
}

} // namespace
