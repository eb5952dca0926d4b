#include "engine/ab/IInstrument.h"

#include "support/EngineTestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace OVN::AB;
using EngineTest::FakeInstrument;
using EngineTest::TestHost;

namespace {

TEST(IInstrument, BusNamesShrinkWithTheRequestedLength) {
    struct Case {
        bool input;
        uint32_t bus;
        int32_t length;
        const char* name;
    };
    const Case cases[] = {
        {true, 0, 64, "In 1"}, {true, 1, 4, "In 2"}, {true, 1, 3, "In2"}, {true, 2, 2, "I3"},
        {true, 0, 1, "1"},     {true, 9, 0, ""},     {true, 0, -5, ""},   {false, 0, 64, "Out 1"},
        {false, 0, 5, "Out 1"}, {false, 0, 4, "Out1"}, {false, 0, 3, "O1"}, {false, 1, 2, "O2"},
        {false, 11, 1, "12"},  {false, 0, 0, ""},
    };
    TestHost host(2, 2);
    FakeInstrument instrument(&host);
    for (const Case& c : cases) {
        BusInfo info;
        info.requestedNameLength = c.length;
        EXPECT_TRUE(c.input ? instrument.inputBusInfo(c.bus, info) : instrument.outputBusInfo(c.bus, info));
        EXPECT_EQ(info.name, c.name) << c.input << " " << c.bus << " " << c.length;
        EXPECT_EQ(info.layoutCode, 2u);
    }
}

TEST(IInstrument, MonoInterfaceGivesMonoBuses) {
    TestHost mono(1, 1);
    FakeInstrument instrument(&mono);
    BusInfo in;
    BusInfo out;
    instrument.inputBusInfo(0, in);
    instrument.outputBusInfo(0, out);
    EXPECT_EQ(in.layoutCode, 1u);
    EXPECT_EQ(out.layoutCode, 1u);
    // Without an interface the buses are stereo.
    FakeInstrument alone(nullptr);
    alone.inputBusInfo(0, in);
    EXPECT_EQ(in.layoutCode, 2u);
}

TEST(IInstrument, DefaultParameters) {
    FakeInstrument instrument(nullptr);
    std::string name;
    instrument.parameterName(0, 32, name);
    EXPECT_EQ(name, "Param 1");
    instrument.parameterName(9, 32, name);
    EXPECT_EQ(name, "Param 10");

    ParameterInfo info;
    info.requestedNameLength = 16;
    info.unit = "dB";
    instrument.parameterInfo(4, info);
    EXPECT_EQ(info.name, "Param 5");
    EXPECT_EQ(info.unit, "");
    EXPECT_TRUE(info.descriptor.automatable);
    EXPECT_EQ(info.descriptor.minimum, 0.0f);
    EXPECT_EQ(info.descriptor.maximum, 1.0f);
    EXPECT_EQ(info.descriptor.defaultValue, 0.5f);
    EXPECT_EQ(info.descriptor.extraIndex, -1);

    ParameterInfo unnamed;
    instrument.parameterInfo(4, unnamed);
    EXPECT_EQ(unnamed.name, "");

    std::string program;
    instrument.programName(3, program);
    EXPECT_EQ(program, "<empty>");
    EXPECT_EQ(instrument.getParameterValue(1), 0.0);
    EXPECT_EQ(instrument.currentProgram(), 0);
    std::map<int32_t, std::string> status;
    EXPECT_FALSE(instrument.midiStatus(status, true));
    EXPECT_TRUE(status.empty());
}

TEST(IInstrument, NormalisationAndTexts) {
    FakeInstrument instrument(nullptr);
    EXPECT_EQ(instrument.plainToNormalized(0, 1.5), 1.0);
    EXPECT_EQ(instrument.plainToNormalized(0, -0.2), 0.0);
    EXPECT_EQ(instrument.plainToNormalized(0, 0.3), 0.3);
    EXPECT_EQ(instrument.normalizedToPlain(0, 1.5), 1.5); // not clamped

    std::string text;
    EXPECT_TRUE(instrument.valueToText(0, 0.25, text));
    EXPECT_EQ(text, "0.250000");

    struct Case {
        const char* text;
        bool parsed;
        double value;
    };
    const Case cases[] = {
        {"0.75", true, 0.75}, {"  0.5", true, 0.5}, {"+0.25", true, 0.25}, {"0.125dB", true, 0.125},
        {"7", true, 1.0},     {"-3", true, 0.0},    {"abc", false, 0.0},   {"", false, 0.0},
        {"+-1", false, 0.0},
    };
    for (const Case& c : cases) {
        double value = 42.0;
        EXPECT_EQ(instrument.textToValue(0, c.text, value), c.parsed) << c.text;
        EXPECT_EQ(value, c.parsed ? c.value : 42.0) << c.text;
    }
}

TEST(IInstrument, EditGesturesReachTheInterface) {
    TestHost host(2, 2);
    FakeInstrument instrument(&host);
    instrument.beginParameterEdit(3, 1);
    instrument.reportParameterValue(3, 0.6f, 1);
    instrument.endParameterEdit(3, 1);
    EXPECT_EQ(host.touches, 1);
    EXPECT_EQ(host.releases, 1);
    ASSERT_EQ(host.reportedValues.size(), 1u);
    EXPECT_EQ(host.reportedValues[0].first, 3u);
    EXPECT_EQ(host.reportedValues[0].second, 0.6f);

    instrument.shutdown();
    EXPECT_EQ(instrument.interfaceBase(), nullptr);
    instrument.beginParameterEdit(3, 1); // nowhere to go
    EXPECT_EQ(host.touches, 1);
}

TEST(IInstrument, InstancesAreCountedAndDeleteTheirBlocks) {
    const uint32_t before = IInstrument::instanceCount();
    {
        FakeInstrument a(nullptr);
        FakeInstrument b(nullptr);
        EXPECT_EQ(IInstrument::instanceCount(), before + 2);
        a.inputs().append(new AudioBlock(2, 64)); // freed by the instrument (checked by the sanitizers)
        a.outputs().append(new AudioBlock(2, 64));
    }
    EXPECT_EQ(IInstrument::instanceCount(), before);
}

} // namespace
