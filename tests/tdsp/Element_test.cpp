#include "support/FakeElementHost.h"
#include "support/TestCommand.h"
#include "support/TestElement.h"

#include "tdsp/element/BlockAdapter.h"
#include "tdsp/element/DelayLine.h"
#include "tdsp/element/EnableCrossfader.h"
#include "tdsp/wrapper/TestableElementHostImpl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tdsp_test::CommandLog;
using tdsp_test::FakeElementHost;
using tdsp_test::TestCommand;
using tdsp_test::TestElement;

struct Observer : Trackable {};

TEST(Element, ANewElementReportsItsFormatAndNothingElse)
{
    FakeElementHost host;
    struct Case {
        std::uint32_t config;
        float rate;
        std::uint32_t channels;
        std::uint32_t ramp;
    };
    for (const Case c : {Case{0, 44100.0f, 1, 441}, Case{1, 48000.0f, 2, 480}, Case{8, 96000.0f, 6, 960},
                         Case{36, 22050.0f, 24, 221}}) {
        TestElement element(&host, c.rate, static_cast<DSP::ChannelConfig>(c.config));
        EXPECT_EQ(element.GetName(), String("Test Element"));
        EXPECT_EQ(element.GetSampleRate(), c.rate);
        EXPECT_EQ(element.GetChannelConfig(), static_cast<DSP::ChannelConfig>(c.config));
        EXPECT_EQ(element.GetNumChannels(), c.channels);
        EXPECT_EQ(element.GetLatencySamples(DSP::ElementThreadID::Audio), 0u);
        EXPECT_EQ(element.GetMaxLatencySamples(), 0u);
        EXPECT_EQ(element.GetTailSamples(), 0u);
        EXPECT_EQ(element.GetNumChildren(), 0u);
        EXPECT_EQ(element.GetChild(0), nullptr);
        EXPECT_EQ(element.GetChildConst(0), nullptr);
        EXPECT_EQ(element.GetNumInputBuses(), 1u);
        EXPECT_FALSE(element.IsEnabled());
        EXPECT_FALSE(element.IsClean());
        EXPECT_FALSE(element.HasParent());
        EXPECT_EQ(element.GetSuspendCount(), 0u);
        EXPECT_TRUE(element.IsRealtimeCapable());
        EXPECT_TRUE(element.IsOfflineCapable());
        EXPECT_FALSE(element.RequiresFullOfflineBlocks());
        EXPECT_EQ(element.GetDefaultExtraParamBytesSize(), 0u);
        EXPECT_FALSE(element.GetStatusText().has_value());
        EXPECT_EQ(element.GetMaxBlockSize(), 8192u);
        EXPECT_EQ(element.GetEnableCrossfader().rampLength(), c.ramp) << c.rate;
        EXPECT_EQ(element.GetEnableCrossfader().numChannels(), c.channels);
        EXPECT_EQ(element.GetBlockAdapter(0).GetMaxCallLength(), 8192u);
        EXPECT_EQ(element.GetBlockAdapter(0).GetBlockSize(), 0u);
        EXPECT_EQ(element.GetBlockAdapterLatency(), 0u);
        EXPECT_TRUE(element.GetLatencyLines(0).empty());
        std::uint32_t blockSize = 0;
        bool fullBlocks = false;
        element.GetOfflineBlockSettings(blockSize, fullBlocks);
        EXPECT_EQ(blockSize, 32u);
        EXPECT_TRUE(fullBlocks);
    }
}

TEST(Element, SideChainAndAuxiliarySetsWidenTheBusAdapters)
{
    FakeElementHost host;
    TestElement::Options options;
    options.sideChainInputSets = 1;
    options.auxOutputSets = 2;
    options.inputBuses = 3;
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Stereo, options);
    EXPECT_EQ(element.GetNumInputBuses(), 3u);
    for (std::uint32_t bus = 0; bus < 3; ++bus) {
        EXPECT_EQ(element.GetBlockAdapter(bus).numInputChannels(), 4u);
        EXPECT_EQ(element.GetBlockAdapter(bus).numOutputChannels(), 6u);
    }
}

TEST(Element, FormatChangesAreRefusedUnlessAcceptedAndRebuildOnlyWhatChanged)
{
    FakeElementHost host;
    TestElement element(&host, 44100.0f, DSP::ChannelConfig::Stereo);
    EXPECT_FALSE(element.ChangeFormat(48000.0f, DSP::ChannelConfig::Mono));
    EXPECT_EQ(element.GetSampleRate(), 44100.0f);
    EXPECT_EQ(element.GetNumChannels(), 2u);

    element.acceptsFormatChange = true;
    const DSP::EnableCrossfader* before = &element.GetEnableCrossfader();
    EXPECT_TRUE(element.ChangeFormat(44100.0f, DSP::ChannelConfig::Stereo));
    EXPECT_EQ(element.formatChanges, 0);
    EXPECT_EQ(&element.GetEnableCrossfader(), before);

    // Same channel count: the crossfader only recomputes its ramp.
    element.SetFixedBlockSize(64);
    EXPECT_TRUE(element.ChangeFormat(48000.0f, static_cast<DSP::ChannelConfig>(2)));
    EXPECT_EQ(element.formatChanges, 1);
    EXPECT_EQ(&element.GetEnableCrossfader(), before);
    EXPECT_EQ(element.GetEnableCrossfader().rampLength(), 480u);
    EXPECT_EQ(element.GetBlockAdapter(0).GetBlockSize(), 64u); // kept by the new adapter
    EXPECT_EQ(element.GetBlockAdapter(0).GetMaxCallLength(), 8192u);

    // Another channel count: a new crossfader, adapters and, when enabled, delay lines.
    element.SetEnabled(true);
    EXPECT_TRUE(element.ChangeFormat(48000.0f, static_cast<DSP::ChannelConfig>(8)));
    EXPECT_EQ(element.GetNumChannels(), 6u);
    EXPECT_EQ(element.GetEnableCrossfader().numChannels(), 6u);
    EXPECT_EQ(element.GetBlockAdapter(0).numInputChannels(), 6u);
    EXPECT_EQ(element.GetLatencyLines(0).size(), 6u);
    EXPECT_EQ(host.reserved.back(), (8192u * 6) * 4 + 4 + 6 * 8 + 8);
}

TEST(Element, SuspensionNestsAndAnUnmatchedEndActsAsOneLevel)
{
    FakeElementHost host;
    TestElement parent(&host);
    TestElement child(&host);
    parent.AddChild(&child);
    EXPECT_TRUE(child.HasParent());
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(parent.GetChild(0), &child);

    parent.BeginSuspend();
    parent.BeginSuspend();
    parent.EndSuspend();
    EXPECT_EQ(parent.suspends, 1);
    EXPECT_EQ(parent.resumes, 0);
    EXPECT_EQ(child.suspends, 1);
    parent.EndSuspend();
    EXPECT_EQ(parent.resumes, 1);
    EXPECT_EQ(child.resumes, 1);

    TestElement fresh(&host);
    fresh.EndSuspend();
    EXPECT_EQ(fresh.resumes, 1);
    EXPECT_EQ(fresh.GetSuspendCount(), 0u);
}

TEST(Element, ResetCallsOnResetOnlyWhenNotClean)
{
    FakeElementHost host;
    TestElement element(&host);
    element.Reset();
    element.Reset();
    EXPECT_EQ(element.resets, 1);
    EXPECT_TRUE(element.IsClean());
    element.ResetForProcessing();
    element.ResetForProcessing();
    EXPECT_EQ(element.resets, 3);

    // The crossfader goes straight to the state that the activity asks for.
    element.SetEnabled(true);
    element.active = false;
    element.ResetForProcessing();
    EXPECT_EQ(element.GetEnableCrossfader().state(), DSP::EnableCrossfader::Bypassed);
    EXPECT_TRUE(element.GetEnableCrossfader().switchAtOnce());
    element.active = true;
    element.Reset();
    EXPECT_EQ(element.GetEnableCrossfader().state(), DSP::EnableCrossfader::Processed);
}

TEST(Element, EnablingATopLevelElementBuildsDelayLinesAndReservesScratch)
{
    FakeElementHost host;
    TestElement element(&host, 44100.0f, DSP::ChannelConfig::Stereo);
    element.maxLatency = 300;
    element.extraMemory = 1000;
    element.SetEnabled(true);
    EXPECT_TRUE(element.IsEnabled());
    ASSERT_EQ(element.GetLatencyLines(0).size(), 2u);
    EXPECT_EQ(element.GetLatencyLines(0)[1].getMaxDelay(), 300u);
    EXPECT_EQ(host.reserved, std::vector<std::uint32_t>{(8192 * 2) * 4 + 4 + 2 * 8 + 8 + 1000});
    element.SetEnabled(false);
    element.SetEnabled(true); // lines are there already
    EXPECT_EQ(host.reserved.size(), 1u);

    TestElement child(&host);
    element.AddChild(&child);
    child.SetEnabled(true);
    EXPECT_FALSE(child.IsEnabled());
    EXPECT_TRUE(child.GetLatencyLines(0).empty());
    EXPECT_EQ(host.reserved.size(), 1u);

    // A parent asks for the largest of its children's needs besides its own.
    child.extraMemory = 50000;
    EXPECT_EQ(element.GetRequiredMemoryBytes(), 50000u + (8192 * 2) * 4 + 4 + 2 * 8 + 8 + 1000);

    TestElement::Options noBus;
    noBus.inputBuses = 0;
    TestElement busless(&host, 44100.0f, DSP::ChannelConfig::Stereo, noBus);
    busless.SetEnabled(true);
    EXPECT_EQ(host.reserved.size(), 1u);
}

TEST(Element, DestructionRetiresQueuedCommandsOnceAndAnnouncesItself)
{
    FakeElementHost host;
    host.processingActive = true; // commands wait for the audio side
    CommandLog log;
    Observer observer;
    int announced = 0;
    {
        TestElement element(&host);
        element.DestructionSignal().Connect(observer, [&] { ++announced; });
        for (int i = 0; i < 3; ++i)
            element.PostCommand(new TestCommand(log, true, true));
        float left[4] = {}, right[4] = {};
        float* channels[] = {left, right};
        element.Process(4, channels); // one command now waits in the from-audio queue
        element.PostCommand(new TestCommand(log, true, true));
        EXPECT_EQ(log.audioRuns, 3);
        EXPECT_EQ(host.posted.size(), 4u);
    }
    EXPECT_EQ(log.deleted, 4);
    EXPECT_EQ(host.done.size(), 4u);
    EXPECT_EQ(log.controlRuns, 0);
    EXPECT_EQ(announced, 1);
}

TEST(Element, TheLibraryHostReservesItsArenaForAnEnabledElement)
{
    TestableDSPElementWrapper::TestableElementHostImpl host;
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Mono);
    element.SetEnabled(true);
    EXPECT_EQ(host.arenaSize(), 8192u * 4 + 4 + 8 + 8);
}

} // namespace
