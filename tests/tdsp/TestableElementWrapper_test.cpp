#include "tests/support/AllocationCounter.h"
#include "support/WrapperTestElement.h"

#include "tdsp/wrapper/DenormalFlushGuard.h"
#include "tdsp/wrapper/TestableElementHostImpl.h"
#include "tdsp/wrapper/TestableElementWrapper.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define VT_TEST_MXCSR 1
#endif

namespace {

using DSP::ElementFactory;
using tdsp_test::WrapperTestElement;
using TestableDSPElementWrapper::TestableElementHostImpl;
using TestableDSPElementWrapper::TestableElementWrapper;

// Parameter indices: IDs in byte order, then the bytes parameter.
constexpr unsigned kGain = 0;
constexpr unsigned kMode = 1;
constexpr unsigned kMute = 2;
constexpr unsigned kBytes = 3;
constexpr unsigned kCount = 4;

struct Fixture {
    explicit Fixture(float sampleRate = 44100.0f, bool withParams = true,
                     ElementFactory::InputStreams inputs = {}, ElementFactory::OutputStreams outputs = {},
                     const std::function<void(WrapperTestElement&)>& prepare = {})
        : host(std::make_shared<TestableElementHostImpl>())
        , element(std::make_shared<WrapperTestElement>(host.get(), sampleRate, DSP::ChannelConfig::Stereo, withParams))
    {
        if (prepare)
            prepare(*element);
        dsp = std::make_unique<TestableElementWrapper>("Object Name", element, host, std::move(inputs),
                                                       std::move(outputs));
    }

    std::string paramName(unsigned index)
    {
        int err = -1;
        std::vector<char> buffer(dsp->GetParameterNameLength(index, &err));
        EXPECT_EQ(err, 0);
        EXPECT_TRUE(dsp->GetParameterName(index, buffer.data(), static_cast<unsigned>(buffer.size()), &err));
        return buffer.data();
    }

    std::shared_ptr<TestableElementHostImpl> host;
    std::shared_ptr<WrapperTestElement> element;
    std::unique_ptr<TestableElementWrapper> dsp;
};

TEST(TestableElementWrapper, ListsParametersInIdOrderThenTheBytesParameter)
{
    Fixture f;
    EXPECT_EQ(f.dsp->GetInterfaceVersion(), 3u);
    ASSERT_EQ(f.dsp->GetNumParameters(), kCount);
    const std::array<const char*, kCount> names{"Gain", "Mode", "Mute", "Extra Param Bytes"};
    const std::array<unsigned, kCount> types{1, 2, 0, 3};
    for (unsigned i = 0; i < kCount; ++i) {
        int err = -1;
        EXPECT_EQ(f.paramName(i), names[i]);
        EXPECT_EQ(f.dsp->GetParameterType(i, &err), types[i]);
        EXPECT_EQ(err, 0);
    }
    int err = -1;
    EXPECT_EQ(f.dsp->GetParameterType(kCount, &err), 0xFFFFFFFFu);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(f.dsp->GetParameterNameLength(kCount, &err), 0u);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(f.dsp->GetReservedValue(), 0);
    int value = 7;
    EXPECT_FALSE(f.dsp->GetOptionalIntValue(&value));
    EXPECT_EQ(value, 7);
}

TEST(TestableElementWrapper, ElementWithoutParametersHasOnlyTheBytesParameter)
{
    Fixture f(44100.0f, false);
    ASSERT_EQ(f.dsp->GetNumParameters(), 1u);
    int err = -1;
    EXPECT_EQ(f.dsp->GetParameterType(0, &err), 3u);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.paramName(0), "Extra Param Bytes");
}

TEST(TestableElementWrapper, TextGettersNeedRoomForTheTerminator)
{
    Fixture f;
    EXPECT_EQ(f.dsp->GetNameLength(), 12u);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(f.dsp->GetName(buffer, 11));
    EXPECT_EQ(buffer[0], 'x');
    ASSERT_TRUE(f.dsp->GetName(buffer, 12));
    EXPECT_STREQ(buffer, "Object Name");

    // "Gain": length 5 with the terminator.
    int err = -1;
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(f.dsp->GetParameterName(kGain, buffer, 4, &err));
    EXPECT_EQ(err, 5);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(f.dsp->GetParameterName(kGain, buffer, 5, &err));
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(buffer, "Gain");
    EXPECT_FALSE(f.dsp->GetParameterName(kCount, buffer, 16, &err));
    EXPECT_EQ(err, 3);
}

TEST(TestableElementWrapper, TypedQueriesAnswerTheirOwnTypeAndCode2ForOthers)
{
    Fixture f;
    struct Case {
        const char* what;
        unsigned index;
        std::function<float(int*)> query;
        float expected;
        int err;
    };
    TestableElementWrapper& d = *f.dsp;
    const std::vector<Case> cases{
        {"float default", kGain, [&](int* e) { return d.GetFloatParameterDefault(kGain, e); }, 1.0f, 0},
        {"float min", kGain, [&](int* e) { return d.GetFloatParameterMin(kGain, e); }, 0.0f, 0},
        {"float max", kGain, [&](int* e) { return d.GetFloatParameterMax(kGain, e); }, 4.0f, 0},
        {"float max of enum", kMode, [&](int* e) { return d.GetFloatParameterMax(kMode, e); }, 0.0f, 2},
        {"bool default", kMute, [&](int* e) { return float(d.GetBoolParameterDefault(kMute, e)); }, 0.0f, 0},
        {"bool default of float", kGain, [&](int* e) { return float(d.GetBoolParameterDefault(kGain, e)); }, 0.0f, 2},
        {"enum default", kMode, [&](int* e) { return float(d.GetIntParameterDefault(kMode, e)); }, 1.0f, 0},
        {"enum min", kMode, [&](int* e) { return float(d.GetIntParameterMin(kMode, e)); }, 0.0f, 0},
        {"enum max", kMode, [&](int* e) { return float(d.GetIntParameterMax(kMode, e)); }, 2.0f, 0},
        {"enum min of bool", kMute, [&](int* e) { return float(d.GetIntParameterMin(kMute, e)); }, 0.0f, 2},
        // The bytes parameter is not in the element's map: a float without implementation.
        {"float min of bytes", kBytes, [&](int* e) { return d.GetFloatParameterMin(kBytes, e); }, 1.0f, 0},
        {"float max of bytes", kBytes, [&](int* e) { return d.GetFloatParameterMax(kBytes, e); }, 0.0f, 0},
        {"float default of bytes", kBytes, [&](int* e) { return d.GetFloatParameterDefault(kBytes, e); }, 0.0f, 0},
        {"enum max of bytes", kBytes, [&](int* e) { return float(d.GetIntParameterMax(kBytes, e)); }, 0.0f, 2},
        // Value reads answer err 0 for any in-range index, 0 for another type.
        {"bool value of float", kGain, [&](int* e) { return float(d.GetBoolParameterValue(kGain, e)); }, 0.0f, 0},
        {"float value", kGain, [&](int* e) { return d.GetFloatParameterValue(kGain, e); }, 1.0f, 0},
        {"int value", kMode, [&](int* e) { return float(d.GetIntParameterValue(kMode, e)); }, 1.0f, 0},
        {"int value of bytes", kBytes, [&](int* e) { return float(d.GetIntParameterValue(kBytes, e)); }, 0.0f, 0},
        {"float value out of range", kCount, [&](int* e) { return d.GetFloatParameterValue(kCount, e); }, 0.0f, 3},
        {"enum max out of range", kCount, [&](int* e) { return float(d.GetIntParameterMax(kCount, e)); }, 0.0f, 3},
    };
    for (const Case& c : cases) {
        int err = -1;
        EXPECT_EQ(c.query(&err), c.expected) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        // A null error pointer is allowed everywhere.
        EXPECT_EQ(c.query(nullptr), c.expected) << c.what;
    }
}

TEST(TestableElementWrapper, SettersApplyOnlyTheirOwnTypeAndAlwaysAnswerTrueInRange)
{
    Fixture f;
    int err = -1;
    EXPECT_TRUE(f.dsp->SetFloatParameterValue(kGain, 2.5f, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.dsp->GetFloatParameterValue(kGain, &err), 2.5f);
    EXPECT_EQ(f.element->gain.load(), 2.5f);

    EXPECT_TRUE(f.dsp->SetBoolParameterValue(kGain, true, &err));
    EXPECT_EQ(err, 2);
    EXPECT_EQ(f.element->gain.load(), 2.5f);

    EXPECT_TRUE(f.dsp->SetBoolParameterValue(kMute, true, &err));
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(f.dsp->GetBoolParameterValue(kMute, &err));

    EXPECT_TRUE(f.dsp->SetIntParameterValue(kMode, 0, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.dsp->GetIntParameterValue(kMode, &err), 0u);
    // Not compared with the range here: the element's own parameter keeps it within.
    EXPECT_TRUE(f.dsp->SetIntParameterValue(kMode, 9, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.element->mode.load(), 2u);

    // The bytes parameter reads as a float without implementation: accepted, no effect.
    EXPECT_TRUE(f.dsp->SetFloatParameterValue(kBytes, 3.0f, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.dsp->GetFloatParameterValue(kBytes, &err), 0.0f);

    EXPECT_FALSE(f.dsp->SetFloatParameterValue(kCount, 1.0f, &err));
    EXPECT_EQ(err, 3);
}

TEST(TestableElementWrapper, HandlesWithoutImplementationReportTheEmptyRange)
{
    Fixture f(44100.0f, true, {}, {}, [](WrapperTestElement& e) {
        e.GetParams().emplace("Empty Enum", DSP::ElementParamEnum());
        e.GetParams().emplace("Empty Float", DSP::ElementParam<float>());
    });
    // IDs in byte order: Empty Enum, Empty Float, Gain, Mode, Mute, bytes.
    ASSERT_EQ(f.dsp->GetNumParameters(), 6u);
    int err = -1;
    EXPECT_EQ(f.dsp->GetParameterType(0, &err), 2u);
    EXPECT_EQ(f.dsp->GetIntParameterMin(0, &err), 1u);
    EXPECT_EQ(f.dsp->GetIntParameterMax(0, &err), 0u);
    for (unsigned value : {0u, 1u}) {
        EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(0, value, &err), 0u);
        EXPECT_EQ(err, 4);
    }
    EXPECT_EQ(f.dsp->GetFloatParameterMin(1, &err), 1.0f);
    EXPECT_EQ(f.dsp->GetFloatParameterMax(1, &err), 0.0f);
    EXPECT_EQ(f.dsp->GetFloatParameterDefault(1, &err), 0.0f);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(f.dsp->SetFloatParameterValue(1, 0.5f, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.dsp->GetFloatParameterValue(1, &err), 0.0f);
}

// An enumerated parameter 0..3 without texts that records what it is given.
class RecordingEnum : public DSP::ElementParamEnumImplBase {
public:
    unsigned int GetValue(DSP::ElementThreadID) const override { return 0; }
    void SetValue(DSP::ElementThreadID, const unsigned int& value, DSP::ParamValueSource source) override
    {
        received.push_back(value);
        sources.push_back(source);
    }
    value_range<unsigned int> GetRange() const override { return {0, 3}; }
    unsigned int GetDefaultValue() const override { return 2; }
    const DSP::ElementParamInfo& GetInfo() const override { return info; }
    void NoticeA(std::int32_t) override {}
    void NoticeB(std::int32_t) override {}
    DSP::ElementDispatcher* GetOwner() const override { return nullptr; }
    String GetID() const override { return "Recorded"; }
    String GetValueText(unsigned int) const override { return String(); }

    std::vector<unsigned int> received;
    std::vector<DSP::ParamValueSource> sources;
    DSP::ElementParamInfo info;
};

TEST(TestableElementWrapper, EnumSetterPassesValuesOnUncheckedAndEmptyTextsHaveLengthOne)
{
    auto recording = std::make_shared<RecordingEnum>();
    Fixture f(44100.0f, false, {}, {},
              [&](WrapperTestElement& e) { e.GetParams().emplace("Recorded", DSP::ElementParamEnum(recording)); });
    ASSERT_EQ(f.dsp->GetNumParameters(), 2u);
    int err = -1;
    EXPECT_TRUE(f.dsp->SetIntParameterValue(0, 3, &err));
    EXPECT_TRUE(f.dsp->SetIntParameterValue(0, 1000, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(recording->received, (std::vector<unsigned int>{3, 1000}));
    EXPECT_EQ(recording->sources.back(), DSP::ParamValueSource{});
    EXPECT_EQ(f.dsp->GetIntParameterDefault(0, &err), 2u);
    for (unsigned value = 0; value <= 3; ++value) {
        EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(0, value, &err), 1u);
        EXPECT_EQ(err, 0);
    }
    char buffer[1] = {'x'};
    EXPECT_TRUE(f.dsp->GetIntParameterValueText(0, 1, buffer, 1, &err));
    EXPECT_EQ(buffer[0], '\0');
}

TEST(TestableElementWrapper, EnumValueTexts)
{
    Fixture f;
    int err = -1;
    EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(kMode, 0, &err), 5u);
    EXPECT_EQ(err, 0);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(f.dsp->GetIntParameterValueText(kMode, 0, buffer, 4, &err));
    EXPECT_EQ(err, 7);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(f.dsp->GetIntParameterValueText(kMode, 0, buffer, 5, &err));
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(buffer, "Soft");
    EXPECT_TRUE(f.dsp->GetIntParameterValueText(kMode, 2, buffer, 8, &err));
    EXPECT_STREQ(buffer, "Off");

    EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(kMode, 3, &err), 0u);
    EXPECT_EQ(err, 4);
    EXPECT_FALSE(f.dsp->GetIntParameterValueText(kGain, 0, buffer, 8, &err));
    EXPECT_EQ(err, 2);
    EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(kCount, 0, &err), 0u);
    EXPECT_EQ(err, 3);
    // Without an error pointer a float reads the range (0, 0) and has no text.
    EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(kGain, 0, nullptr), 0u);
    EXPECT_EQ(f.dsp->GetIntParameterValueTextLength(kMode, 1, nullptr), 5u);
}

TEST(TestableElementWrapper, BytesParameter)
{
    Fixture f;
    int err = -1;
    // No bytes: true without touching the buffer.
    std::array<std::uint8_t, 4> buffer{9, 9, 9, 9};
    EXPECT_EQ(f.dsp->GetBytesParameterSize(kBytes, &err), 0u);
    EXPECT_TRUE(f.dsp->GetBytesParameterValue(kBytes, buffer.data(), 0, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(buffer[0], 9);

    for (unsigned index : {kGain, kMute, kCount}) {
        const int expected = index == kCount ? 3 : 2;
        EXPECT_EQ(f.dsp->GetBytesParameterSize(index, &err), 0u);
        EXPECT_EQ(err, expected);
        EXPECT_FALSE(f.dsp->GetBytesParameterValue(index, buffer.data(), 4, &err));
        EXPECT_EQ(err, expected);
        EXPECT_EQ(f.dsp->GetBytesParameterDefaultSize(index, &err), 0u);
        EXPECT_EQ(err, expected);
        EXPECT_FALSE(f.dsp->GetBytesParameterDefault(index, buffer.data(), 4, &err));
        EXPECT_EQ(err, expected);
        EXPECT_FALSE(f.dsp->SetBytesParameterValue(index, buffer.data(), 0, &err));
        EXPECT_EQ(err, expected);
    }

    // Fixed size: only a block of the current size is taken.
    f.element->bytes = {1, 2, 3};
    f.element->defaultBytes = {7, 8};
    const std::array<std::uint8_t, 4> update{4, 5, 6, 0};
    EXPECT_FALSE(f.dsp->SetBytesParameterValue(kBytes, update.data(), 4, &err));
    EXPECT_EQ(err, 5);
    EXPECT_EQ(f.element->bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(f.dsp->SetBytesParameterValue(kBytes, update.data(), 3, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.element->bytes, (std::vector<std::uint8_t>{4, 5, 6}));

    EXPECT_FALSE(f.dsp->GetBytesParameterValue(kBytes, buffer.data(), 2, &err));
    EXPECT_EQ(err, 5);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_TRUE(f.dsp->GetBytesParameterValue(kBytes, buffer.data(), 4, &err));
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{4, 5, 6, 9}));

    EXPECT_EQ(f.dsp->GetBytesParameterDefaultSize(kBytes, &err), 2u);
    EXPECT_FALSE(f.dsp->GetBytesParameterDefault(kBytes, buffer.data(), 1, &err));
    EXPECT_EQ(err, 5);
    EXPECT_TRUE(f.dsp->GetBytesParameterDefault(kBytes, buffer.data(), 2, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[1], 8);

    // Variable size: any size, 0 included, is handed on.
    f.element->variableBytes = true;
    EXPECT_TRUE(f.dsp->SetBytesParameterValue(kBytes, nullptr, 0, &err));
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(f.element->bytes.empty());
}

TEST(TestableElementWrapper, ProcessesInPlaceWithoutAllocating)
{
    Fixture f;
    int err = -1;
    f.dsp->SetFloatParameterValue(kGain, 0.5f, &err);
    std::vector<float> left(64, 1.0f);
    std::vector<float> right(64, -2.0f);
    float* channels[] = {left.data(), right.data()};
    ASSERT_TRUE(f.dsp->Process(64, channels, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(left[63], 0.5f);
    EXPECT_EQ(right[0], -1.0f);

    long allocations = 0;
    {
        vt_test::AllocationScope scope;
        for (int round = 0; round < 8; ++round)
            f.dsp->Process(64, channels, &err);
        f.dsp->Reset(&err);
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(f.element->processedFrames, 64u * 9);
}

TEST(TestableElementWrapper, ProcessRefusedWhenNotRealtimeCapable)
{
    Fixture f;
    f.element->realtime = false;
    std::vector<float> left(16, 1.0f);
    std::vector<float> right(16, 1.0f);
    float* channels[] = {left.data(), right.data()};
    int err = -1;
    f.dsp->SetFloatParameterValue(kGain, 0.5f, &err);
    EXPECT_FALSE(f.dsp->Process(16, channels, &err));
    EXPECT_EQ(err, 1);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(f.element->processedFrames, 0u);
}

TEST(TestableElementWrapper, ResetLatencyAndFormat)
{
    Fixture f(22050.7f);
    int err = -1;
    const int before = f.element->resets;
    std::vector<float> left(16, 1.0f);
    std::vector<float> right(16, 1.0f);
    float* channels[] = {left.data(), right.data()};
    f.dsp->Process(16, channels, &err);
    EXPECT_TRUE(f.dsp->Reset(&err));
    EXPECT_EQ(err, 0);
    EXPECT_GT(f.element->resets, before);
    EXPECT_TRUE(f.dsp->Reset(nullptr));

    f.element->latency = 123;
    EXPECT_EQ(f.dsp->GetLatencySamples(), 123u);
    EXPECT_EQ(f.dsp->GetNumChannels(), 2u);
    EXPECT_EQ(f.dsp->GetSampleRate(), 22050.7f);
    EXPECT_EQ(f.dsp->GetSampleRateChecked("anything", &err), 22050);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(f.dsp->GetSampleRateChecked(nullptr, &err), 22050);
}

TEST(TestableElementWrapper, NoExtensionIsOffered)
{
    Fixture f;
    int err = -1;
    for (const char* name : {"TestableDSPSelectionInfo", "TestableDSPMetering", "TestableDSPRandomAccess", "Other"}) {
        EXPECT_EQ(f.dsp->QueryInterface(name, 1, &err), nullptr) << name;
        EXPECT_EQ(err, 6) << name;
    }
}

TEST(TestableElementWrapper, SideStreamsByNameAndIndex)
{
    std::vector<ElementFactory::Block> received;
    ElementFactory::InputStreams inputs;
    inputs["Side"] = {2, [&received](const ElementFactory::Blocks& blocks) { received = blocks; }};
    std::vector<float> gain{1.0f, 2.0f, 3.0f};
    std::vector<float> other{4.0f, 5.0f, 6.0f};
    ElementFactory::OutputStreams outputs;
    outputs["Applied"] = {2,
                          [&] { return ElementFactory::Blocks{{gain.data(), 3}, {other.data(), 3}}; },
                          [] { return 17u; }};
    outputs["Empty"] = {1, [] { return ElementFactory::Blocks{}; }, [] { return 0u; }};
    Fixture f(44100.0f, true, std::move(inputs), std::move(outputs));

    int err = -1;
    ASSERT_EQ(f.dsp->GetNumInputStreams(), 1u);
    ASSERT_EQ(f.dsp->GetNumOutputStreams(), 2u);
    char name[16];
    EXPECT_EQ(f.dsp->GetOutputStreamNameLength(1, &err), 6u);
    EXPECT_FALSE(f.dsp->GetOutputStreamName(1, name, 5, &err));
    EXPECT_EQ(err, 5);
    EXPECT_TRUE(f.dsp->GetOutputStreamName(1, name, 6, &err));
    EXPECT_STREQ(name, "Empty");
    EXPECT_FALSE(f.dsp->GetOutputStreamName(2, name, 16, &err));
    EXPECT_EQ(err, 3);
    EXPECT_EQ(f.dsp->GetInputStreamNameLength(1, &err), 0u);
    EXPECT_EQ(err, 3);
    EXPECT_TRUE(f.dsp->GetInputStreamName(0, name, 16, &err));
    EXPECT_STREQ(name, "Side");

    float a[4] = {};
    float b[4] = {};
    float* in[] = {a, b};
    f.dsp->SetInputStreamData("Side", 4, in, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].data, b);
    EXPECT_EQ(received[1].frames, 4u);
    EXPECT_EQ(f.dsp->GetInputStreamNumChannels("Side", &err), 2u);
    f.dsp->SetInputStreamData("side", 4, in, &err);
    EXPECT_EQ(err, 8);

    EXPECT_EQ(f.dsp->GetOutputStreamNumChannels("Applied", &err), 2u);
    EXPECT_EQ(f.dsp->GetOutputStreamNumFrames("Applied", &err), 3u);
    EXPECT_EQ(f.dsp->GetOutputStreamExtra("Applied", &err), 17u);
    EXPECT_EQ(err, 0);
    float* out[] = {a, b};
    EXPECT_TRUE(f.dsp->GetOutputStreamData("Applied", out, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(a[2], 3.0f);
    EXPECT_EQ(b[0], 4.0f);
    EXPECT_EQ(a[3], 0.0f);

    EXPECT_EQ(f.dsp->GetOutputStreamNumFrames("Empty", &err), 0u);
    EXPECT_EQ(err, 0);
    for (const char* unknown : {"applied", "Applied ", ""}) {
        EXPECT_EQ(f.dsp->GetOutputStreamNumFrames(unknown, &err), 0u);
        EXPECT_EQ(err, 8);
        EXPECT_FALSE(f.dsp->GetOutputStreamData(unknown, out, &err));
        EXPECT_EQ(err, 8);
        EXPECT_EQ(f.dsp->GetOutputStreamExtra(unknown, &err), 0u);
        EXPECT_EQ(err, 8);
        EXPECT_EQ(f.dsp->GetOutputStreamNumChannels(unknown, &err), 0u);
        EXPECT_EQ(err, 8);
    }
}

#ifdef VT_TEST_MXCSR
TEST(DenormalFlushGuard, SetsFlushModesAndRestoresOnExit)
{
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(0x1F80);
    {
        DenormalFlushGuard guard;
        EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x9FC0u);
    }
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u);
    try {
        DenormalFlushGuard guard;
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u);

    // Processing runs under it; the caller's mode is back afterwards.
    Fixture f;
    std::vector<float> left(8, 1.0f);
    std::vector<float> right(8, 1.0f);
    float* channels[] = {left.data(), right.data()};
    int err = -1;
    ASSERT_TRUE(f.dsp->Process(8, channels, &err));
    EXPECT_EQ(f.element->csrInProcess & 0xFFC0u, 0x9FC0u);
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, 0x1F80u);
    _mm_setcsr(saved);
}
#endif

} // namespace
