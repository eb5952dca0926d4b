// The AAX parameters object and the parameter of one host slot: the parameter list of an
// instance, the state chunk exchanged with the host (size, copy, restore, comparison) and the
// value paths, steps, names and conversions of a slot parameter.

#include "aax/ApplicationRequests.h"
#include "aax/ChannelConfiguration.h"
#include "aax/InterfaceAAX.h"
#include "aax/Parameter.h"
#include "aax/Parameters.h"
#include "aax/VellatonePlugIn.h"
#include "engine/ab/IInstrument.h"
#include "engine/database/SoundDatabase.h"
#include "engine/instrument/VellatoneInstrument.h"
#include "platform/xml/XmlLibrary.h"
#include "sys/aax/AAX_IAutomationDelegate.h"
#include "sys/aax/AAX_IController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using OVN::AAX::Parameter;
using OVN::AAX::Parameters;
namespace AB = OVN::AB;

constexpr uint32_t kChunkID = 0x4F762454; // 'Ov$T'

class FakeController : public AAX_IController {
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override
    {
        *rate = 96000.0f;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override
    {
        *format = input;
        return AAX_SUCCESS;
    }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override
    {
        *format = output;
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
    AAX_Result GetSignalLatency(int32_t* samples) const override
    {
        *samples = 0;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex, const void*, uint32_t) override { return AAX_SUCCESS; }
    AAX_ITransport* GetTransport() override { return nullptr; }

    AAX_EStemFormat input = AAX_eStemFormat_Stereo;
    AAX_EStemFormat output = AAX_eStemFormat_Stereo;
};

class RecordingDelegate : public AAX_IAutomationDelegate {
public:
    AAX_Result RegisterParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result UnregisterParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override { return add("set", id, value); }
    AAX_Result PostCurrentValue(AAX_CParamID id, double value) override { return add("current", id, value); }
    AAX_Result PostTouchRequest(AAX_CParamID id) override { return add("touch", id, 0.0); }
    AAX_Result PostReleaseRequest(AAX_CParamID id) override { return add("release", id, 0.0); }

    std::vector<std::string> calls;

private:
    AAX_Result add(const char* what, AAX_CParamID id, double value)
    {
        char text[96];
        std::snprintf(text, sizeof text, "%s %s %.2f", what, id, value);
        calls.push_back(text);
        return AAX_SUCCESS;
    }
};

// An instrument whose slots are described by the test.
class SlotInstrument : public AB::IInstrument {
public:
    explicit SlotInstrument(AB::InterfaceBase* owner) : IInstrument(owner, 16) {}
    void process(uint32_t) override {}
    void audioStarted() override {}
    void channelEnableChanged(uint32_t, int32_t, bool) override {}
    void setSampleRate(uint32_t) override {}
    void reset() override {}
    void parameterInfo(uint32_t, AB::ParameterInfo& info) override
    {
        const int32_t requested = info.requestedNameLength;
        info = description;
        info.name = name.substr(0, size_t(std::max(0, requested)));
        info.requestedNameLength = requested;
    }
    double getParameterValue(uint32_t) override { return value; }
    bool valueToText(uint32_t slot, double x, std::string& text) override
    {
        text = "slot " + std::to_string(slot) + " at " + std::to_string(int(x * 100));
        return true;
    }

    AB::ParameterInfo description;
    std::string name = "Drive";
    double value = 0.5;
};

// The application object's part in instance creation: answers the plug-in request with a
// started engine, refuses it, or hands out none.
class TestApplication : public AB::ApplicationRequests {
public:
    enum Mode { Create, Refuse, GiveNone };
    bool handleRequest(uint32_t code, void* record) override
    {
        if (code != kCreatePlugIn || mode == Refuse)
            return false;
        auto* request = static_cast<PlugInRequest*>(record);
        if (mode == Create)
            request->plugIn = VellatonePlugIn::createEngine(request->configuration);
        return true;
    }
    Mode mode = Create;
};

class AaxParameters : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OVN::XML::initialize());
        AB::clearChannelConfigurations();
        VellatonePlugIn::registerChannelConfigurations();
    }
    static void TearDownTestSuite()
    {
        AB::clearChannelConfigurations();
        OVN::XML::terminate();
    }
    void SetUp() override { AB::ApplicationRequests::install(&application); }
    void TearDown() override { AB::ApplicationRequests::remove(&application); }

    TestApplication application;

    std::unique_ptr<Parameters> instance()
    {
        auto parameters = std::make_unique<Parameters>();
        EXPECT_EQ(parameters->Initialize(&controller, &delegate), AAX_SUCCESS);
        return parameters;
    }
    static std::vector<uint8_t> chunkOf(Parameters& parameters)
    {
        uint32_t size = 0;
        EXPECT_EQ(parameters.GetChunkSize(kChunkID, &size), AAX_SUCCESS);
        EXPECT_GT(size, 0u);
        std::vector<uint8_t> bytes(AAX_ChunkHeaderSize + size, 0xEE);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
        EXPECT_EQ(parameters.GetChunk(kChunkID, chunk), AAX_SUCCESS);
        EXPECT_EQ(uint32_t(chunk->fSize), size);
        return bytes;
    }
    static AAX_SPlugInChunk* asChunk(std::vector<uint8_t>& bytes)
    {
        return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data());
    }
    static OVN::VLTR::DB::SoundDatabase* soundOf(Parameters& parameters)
    {
        auto* instrument = dynamic_cast<OVN::VLTR::AUDIO::VellatoneInstrument*>(parameters.engine()->instrument());
        return instrument != nullptr ? instrument->soundDatabase() : nullptr;
    }

    FakeController controller;
    RecordingDelegate delegate;
};

TEST_F(AaxParameters, MasterBypassFirstThenOneParameterPerHostSlot)
{
    auto parameters = instance();
    ASSERT_NE(parameters->engine(), nullptr);
    AAX_CParameterManager& manager = parameters->ParameterManager();
    ASSERT_EQ(manager.NumParameters(), 513);
    AAX_IParameter* bypass = manager.GetParameter(0);
    EXPECT_STREQ(bypass->Identifier(), AAX_CEffectParameters::kMasterBypassID);
    EXPECT_EQ(bypass->Name().StdString(), "Master Bypass");
    EXPECT_EQ(bypass->GetNumberOfSteps(), 2u);
    EXPECT_EQ(bypass->GetType(), AAX_eParameterType_Discrete);
    EXPECT_STREQ(manager.GetParameter(1)->Identifier(), "0000");
    EXPECT_STREQ(parameters->parameterIdentifier(7), "0007");
    EXPECT_STREQ(parameters->parameterIdentifier(511), "0511");
    EXPECT_EQ(parameters->parameterIdentifier(512), nullptr);
}

TEST_F(AaxParameters, NoMatchingConfigurationCreatesNothing)
{
    controller.output = AAX_eStemFormat_Mono;
    auto parameters = std::make_unique<Parameters>();
    EXPECT_EQ(parameters->Initialize(&controller, &delegate), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(parameters->engine(), nullptr);
    EXPECT_EQ(parameters->ParameterManager().NumParameters(), 0);
}

TEST_F(AaxParameters, ChunkIdsIndexesAndSizes)
{
    auto parameters = instance();
    int32_t count = 0;
    EXPECT_EQ(parameters->GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 7;
    EXPECT_EQ(parameters->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kChunkID);
    EXPECT_EQ(parameters->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    uint32_t size = 9;
    EXPECT_EQ(parameters->GetChunkSize(0x1234, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);

    std::vector<uint8_t> bytes = chunkOf(*parameters);
    AAX_SPlugInChunk* chunk = asChunk(bytes);
    EXPECT_EQ(chunk->fVersion, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(chunk->fName), "plug settings");
    for (size_t i = std::strlen("plug settings"); i < sizeof chunk->fName; ++i)
        EXPECT_EQ(chunk->fName[i], 0) << i;
    EXPECT_EQ(parameters->GetChunk(0x1234, chunk), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST_F(AaxParameters, ChunkRestoresIntoAnotherInstanceAndComparesEqual)
{
    auto source = instance();
    soundOf(*source)->setMidiChannel(6);
    std::vector<uint8_t> bytes = chunkOf(*source);

    auto target = instance();
    AAX_CBoolean equal = 1;
    EXPECT_EQ(target->CompareActiveChunk(asChunk(bytes), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, 0);

    ASSERT_EQ(target->SetChunk(kChunkID, asChunk(bytes)), AAX_SUCCESS);
    EXPECT_EQ(soundOf(*target)->midiChannel(), 6);
    EXPECT_EQ(target->CompareActiveChunk(asChunk(bytes), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, 1);

    // A change after the restore shows.
    soundOf(*target)->setMidiChannel(2);
    EXPECT_EQ(target->CompareActiveChunk(asChunk(bytes), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, 0);
}

TEST_F(AaxParameters, ComparisonWithinFiveSecondsOfACopyUsesTheCopiedState)
{
    auto parameters = instance();
    std::vector<uint8_t> bytes = chunkOf(*parameters); // size, then the copy
    AAX_CBoolean equal = 0;
    EXPECT_EQ(parameters->CompareActiveChunk(asChunk(bytes), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, 1);
    // Another size request right after the copy gives the same state without writing again.
    uint32_t size = 0;
    EXPECT_EQ(parameters->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
    EXPECT_EQ(size, uint32_t(asChunk(bytes)->fSize));
}

TEST_F(AaxParameters, BadChunksAreRefusedAndChangeNothing)
{
    auto parameters = instance();
    soundOf(*parameters)->setMidiChannel(4);
    std::vector<uint8_t> good = chunkOf(*parameters);

    std::vector<uint8_t> empty = good;
    asChunk(empty)->fSize = 0;
    EXPECT_EQ(parameters->SetChunk(kChunkID, asChunk(empty)), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(parameters->SetChunk(0x1234, asChunk(good)), AAX_ERROR_INVALID_CHUNK_ID);

    std::vector<uint8_t> garbage(AAX_ChunkHeaderSize + 64, 0x41);
    asChunk(garbage)->fSize = 64;
    const size_t callsBefore = delegate.calls.size();
    EXPECT_NE(parameters->SetChunk(kChunkID, asChunk(garbage)), AAX_SUCCESS);
    EXPECT_EQ(soundOf(*parameters)->midiChannel(), 4);
    EXPECT_EQ(delegate.calls.size(), callsBefore);
    AAX_CBoolean equal = 1;
    EXPECT_EQ(parameters->CompareActiveChunk(asChunk(garbage), &equal), AAX_SUCCESS);
    EXPECT_EQ(equal, 0);
}

TEST_F(AaxParameters, OfflineNotificationsReachTheInstrument)
{
    auto parameters = instance();
    struct OfflineWatch : AB::IInstrument {
        using AB::IInstrument::IInstrument;
        void process(uint32_t) override {}
        void audioStarted() override {}
        void channelEnableChanged(uint32_t, int32_t, bool) override {}
        void setSampleRate(uint32_t) override {}
        void reset() override {}
        void setOffline(bool on) override { changes.push_back(on); }
        std::vector<bool> changes;
    };
    // The engine forwards each change of the host's mode once.
    auto* engine = parameters->engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(parameters->NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0), AAX_SUCCESS);
    EXPECT_TRUE(parameters->isOffline());
    EXPECT_EQ(parameters->NotificationReceived(AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0), AAX_SUCCESS);
    EXPECT_FALSE(parameters->isOffline());

    AB::InterfaceAAX bare(AB::ChannelConfiguration{0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 0, 0, {}, {}});
    auto watch = std::make_unique<OfflineWatch>(&bare, 0);
    OfflineWatch* seen = watch.get();
    bare.attachInstrument(std::move(watch));
    bare.setOffline(true);
    bare.setOffline(false);
    EXPECT_EQ(seen->changes, (std::vector<bool>{true, false}));
}

TEST_F(AaxParameters, InstanceCreationFailsWithoutAnEngineFromTheApplication)
{
    const struct {
        const char* what;
        bool installed;
        TestApplication::Mode mode;
        AAX_Result expected;
    } cases[] = {
        {"no application", false, TestApplication::Create, AAX_ERROR_NULL_COMPONENT},
        {"application refuses", true, TestApplication::Refuse, AAX_ERROR_NULL_COMPONENT},
        {"application gives no engine", true, TestApplication::GiveNone, AAX_ERROR_NULL_OBJECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.installed)
            AB::ApplicationRequests::remove(&application);
        application.mode = c.mode;
        Parameters parameters;
        EXPECT_EQ(parameters.Initialize(&controller, &delegate), c.expected);
        EXPECT_EQ(parameters.engine(), nullptr);
        AB::ApplicationRequests::install(&application);
    }
}

// ---- the parameter of one slot

class AaxSlotParameter : public testing::Test {
protected:
    AaxSlotParameter()
    {
        AB::ChannelConfiguration configuration;
        configuration.inputStemFormat = AAX_eStemFormat_Stereo;
        configuration.outputStemFormat = AAX_eStemFormat_Stereo;
        engine = std::make_unique<VellatonePlugIn>(configuration);
        auto owned = std::make_unique<SlotInstrument>(engine.get());
        instrument = owned.get();
        engine->attachInstrument(std::move(owned));
    }
    Parameter make(uint32_t slot = 3) { return Parameter(engine.get(), slot); }
    void describe(uint32_t kind, uint32_t steps, float minimum, float maximum, float defaultValue)
    {
        instrument->description.descriptor.valueKind = kind;
        instrument->description.descriptor.flags = steps;
        instrument->description.descriptor.minimum = minimum;
        instrument->description.descriptor.maximum = maximum;
        instrument->description.descriptor.defaultValue = defaultValue;
    }

    std::unique_ptr<VellatonePlugIn> engine;
    SlotInstrument* instrument = nullptr;
    RecordingDelegate delegate;
};

TEST_F(AaxSlotParameter, StepsAndTypeFollowTheInformation)
{
    struct Case {
        uint32_t kind, steps;
        uint32_t expectedSteps;
        AAX_EParameterType type;
    } cases[] = {
        {0, 0, 0, AAX_eParameterType_Continuous}, {2, 0, 2, AAX_eParameterType_Discrete},
        {0, 1, 2, AAX_eParameterType_Discrete},   {1, 10, 11, AAX_eParameterType_Discrete},
        {0, 10, 11, AAX_eParameterType_Continuous},
    };
    for (const Case& c : cases) {
        describe(c.kind, c.steps, 0.0f, 1.0f, 0.5f);
        Parameter parameter = make();
        EXPECT_EQ(parameter.GetNumberOfSteps(), c.expectedSteps) << c.kind << "/" << c.steps;
        EXPECT_EQ(parameter.GetType(), c.type) << c.kind << "/" << c.steps;
    }
    describe(0, 0, 0.0f, 1.0f, 0.5f);
    Parameter four = make();
    four.SetNumberOfSteps(4);
    EXPECT_EQ(four.GetStepValueFromNormalizedValue(0.74), 2u);
    EXPECT_EQ(four.GetStepValueFromNormalizedValue(-1.0), 0u);
    EXPECT_EQ(four.GetStepValueFromNormalizedValue(3.0), 3u);
    EXPECT_DOUBLE_EQ(four.GetNormalizedValueFromStep(5), 1.0);
    EXPECT_DOUBLE_EQ(four.GetNormalizedValueFromStep(1), 1.0 / 3.0);
}

TEST_F(AaxSlotParameter, DefaultOfAParameterWithoutRangeIsZero)
{
    describe(0, 0, 3.0f, 3.0f, 3.0f);
    Parameter flat = make();
    EXPECT_EQ(flat.GetNormalizedDefaultValue(), 0.0);
    double x = -1.0;
    EXPECT_TRUE(flat.GetNormalizedValueFromDouble(3.0, &x));
    EXPECT_EQ(x, 0.0);
    describe(0, 0, -10.0f, 10.0f, 5.0f);
    EXPECT_DOUBLE_EQ(make().GetNormalizedDefaultValue(), 0.75);
}

TEST_F(AaxSlotParameter, NamesAndShortenedNames)
{
    instrument->name = "Drive Amount";
    Parameter parameter = make(7);
    EXPECT_STREQ(parameter.Identifier(), "0007");
    EXPECT_EQ(parameter.Name().StdString(), "Drive Amount");
    EXPECT_EQ(parameter.ShortenedName(8).StdString(), "Drive Am");
    EXPECT_EQ(parameter.ShortenedName(6).StdString(), "Driv");
    EXPECT_EQ(parameter.ShortenedName(2).StdString(), "Driv");
    EXPECT_EQ(parameter.ShortenedName(40).StdString(), "Drive Amount");
    parameter.ClearShortenedNames();
    EXPECT_EQ(parameter.ShortenedName(2).StdString(), "Drive Amount");
}

TEST_F(AaxSlotParameter, ConversionsMatchTheType)
{
    describe(1, 10, 0.0f, 10.0f, 0.0f);
    instrument->value = 0.55;
    Parameter discrete = make();
    int32_t i = 0;
    EXPECT_TRUE(discrete.GetValueAsInt32(&i));
    EXPECT_EQ(i, 6);
    bool b = false;
    EXPECT_FALSE(discrete.GetValueAsBool(&b)); // 11 steps
    float f = 0.0f;
    EXPECT_FALSE(discrete.GetValueAsFloat(&f));
    EXPECT_FALSE(discrete.GetValueAsInt32(nullptr));

    describe(0, 0, -1.0f, 1.0f, 0.0f);
    Parameter continuous = make();
    EXPECT_FALSE(continuous.GetValueAsBool(&b));
    double d = 0.0;
    EXPECT_TRUE(continuous.GetDoubleFromNormalizedValue(1.5, &d));
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(continuous.GetNormalizedValueFromFloat(0.5f, &d));
    EXPECT_DOUBLE_EQ(d, 0.75);
    EXPECT_FALSE(continuous.SetValueWithInt32(1));
    EXPECT_FALSE(continuous.GetValueAsString(nullptr));
}

TEST_F(AaxSlotParameter, ValuePathsAndTheirEchoes)
{
    describe(0, 0, 0.0f, 1.0f, 0.5f);
    instrument->value = 0.5;
    Parameter parameter = make(3);
    parameter.SetAutomationDelegate(&delegate);

    parameter.SetNormalizedValue(0.5); // the value it has
    EXPECT_TRUE(delegate.calls.empty());

    parameter.SetNormalizedValue(0.75);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"touch 0003 0.00", "set 0003 0.75", "release 0003 0.00"}));
    EXPECT_EQ(parameter.GetNormalizedValue(), 0.5); // until the host answers
    delegate.calls.clear();
    parameter.UpdateNormalizedValue(0.75);
    EXPECT_EQ(parameter.GetNormalizedValue(), 0.75);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"current 0003 0.75"}));

    delegate.calls.clear();
    parameter.reportValue(0.25f);
    EXPECT_EQ(parameter.GetNormalizedValue(), 0.25);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"touch 0003 0.00", "set 0003 0.25", "release 0003 0.00"}));
    delegate.calls.clear();
    parameter.UpdateNormalizedValue(0.25); // the host's answer: no change, nothing goes back
    EXPECT_TRUE(delegate.calls.empty());

    parameter.updateFromEngine(0.125f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"current 0003 0.12"}));

    AAX_CString text;
    EXPECT_TRUE(parameter.GetStringFromNormalizedValue(0.5, text));
    EXPECT_EQ(text.StdString(), "slot 3 at 50");
    EXPECT_FALSE(parameter.GetValueString(nullptr));
    parameter.SetAutomationDelegate(nullptr);
}

} // namespace
