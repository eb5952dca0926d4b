#include "aax/ApplicationRequests.h"
#include "aax/ChannelConfiguration.h"
#include "aax/InterfaceAAX.h"
#include "app/ContentFolders.h"
#include "app/FileKinds.h"
#include "app/VellatoneApp.h"
#include "app/VellatoneAppModule.h"
#include "app/uia/Application.h"
#include "app/uia/HostKind.h"
#include "engine/instrument/VellatoneInstrument.h"
#include "platform/FileFilter.h"
#include "platform/FileType.h"
#include "platform/xml/XmlLibrary.h"
#include "sound/browser/VT4BrowserController.h"
#include "sound/presets/VT4BrowserManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using OVN::VLTR::APP::VellatoneApp;
using OVN::VLTR::APP::VellatoneAppModule;

// An application that records what the module does with it.
class RecordingApplication : public OVN::UIA::Application {
public:
    explicit RecordingApplication(std::vector<std::string>* log, bool initResult = true)
        : m_log(log), m_initResult(initResult)
    {
    }
    ~RecordingApplication() override { m_log->push_back("deleted"); }
    bool init() override
    {
        m_log->push_back("init");
        return m_initResult;
    }
    void deinit(bool started) override { m_log->push_back(started ? "deinit started" : "deinit"); }
    bool onEvent(uint32_t id, void* parameter, intptr_t extra) override
    {
        if (id == kQuitQueryEvent && refuseQuit)
            *static_cast<bool*>(parameter) = false;
        return Application::onEvent(id, parameter, extra);
    }
    bool refuseQuit = false;

private:
    std::vector<std::string>* m_log;
    bool m_initResult;
};

class TestModule : public OVN::UIA::AppModule {
public:
    bool start() override { return startResult; }
    void stop(bool) override { releaseApplication(); }
    bool startResult = true;
};

TEST(ApplicationModuleBase, AttachesOneApplicationAndReleasesItOnce)
{
    std::vector<std::string> log;
    {
        TestModule module;
        EXPECT_TRUE(module.launch());
        EXPECT_TRUE(module.started());
        auto* first = new RecordingApplication(&log);
        EXPECT_TRUE(module.setApplication(first));
        // A second application is not taken (the caller keeps it).
        RecordingApplication second(&log);
        EXPECT_FALSE(module.setApplication(&second));
        EXPECT_EQ(module.application(), first);
        EXPECT_EQ(first->module(), &module);
        module.releaseApplication();
        EXPECT_EQ(module.application(), nullptr);
        module.releaseApplication();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"init", "deinit started", "deleted", "deleted"}));

    // A failed init is de-initialised with false at once; the application stays until the
    // module goes.
    log.clear();
    {
        TestModule module;
        EXPECT_FALSE(module.setApplication(new RecordingApplication(&log, false)));
        EXPECT_NE(module.application(), nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"init", "deinit", "deinit", "deleted"}));
}

TEST(ApplicationModuleBase, QuitProtocolAndHostKinds)
{
    std::vector<std::string> log;
    RecordingApplication application(&log);
    int32_t otherCommand = 1;
    EXPECT_FALSE(application.handleEvent(OVN::UIA::Application::kCommandEvent, &otherCommand, 0));
    int32_t quit = OVN::UIA::Application::kQuitCommand;
    application.refuseQuit = true;
    EXPECT_TRUE(application.handleEvent(OVN::UIA::Application::kCommandEvent, &quit, 0));
    EXPECT_FALSE(application.isQuitting());
    application.refuseQuit = false;
    EXPECT_TRUE(application.handleEvent(OVN::UIA::Application::kCommandEvent, &quit, 0));
    EXPECT_TRUE(application.isQuitting());
    EXPECT_EQ(application.hostName(), "Standalone");

    const struct {
        int kind;
        const char* name;
    } kinds[] = {{0, "undefined"}, {1, "Standalone"}, {2, "VST"}, {3, "VST3"}, {4, "undefined"},
                 {5, "AU"},        {6, "undefined"},  {7, "undefined"}, {8, "AAX"}, {9, "undefined"}};
    for (const auto& k : kinds) {
        OVN::UIA::setHostKind(k.kind);
        EXPECT_EQ(OVN::UIA::hostKindName(), k.name) << k.kind;
    }
}

// The product's module: started once per test program (the platform library starts once per
// process), with its own settings folder.
class ProductModule : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static std::string root = testing::TempDir() + "app-registry";
        setenv("VT_REGISTRY_USER_ROOT", (root + "/user").c_str(), 1);
        setenv("VT_REGISTRY_MACHINE_ROOT", (root + "/machine").c_str(), 1);
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(argc, argv);
    }
};

TEST_F(ProductModule, StartRegistersFileKindsAndCreatesTheApplication)
{
    VellatoneAppModule module;
    ASSERT_TRUE(module.start());
    EXPECT_TRUE(VellatoneAppModule::librariesInitialized());
    EXPECT_TRUE(OVN::XML::isInitialized());
    // A second initialisation does nothing.
    EXPECT_FALSE(module.initLibraries(false));

    auto* application = dynamic_cast<VellatoneApp*>(module.application());
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->hostName(), "Pro Tools");
    EXPECT_EQ(OVN::UIA::hostKindName(), "AAX");
    EXPECT_EQ(OVN::AB::ApplicationRequests::installed(), application);
    EXPECT_FALSE(OVN::AB::channelConfigurations().empty());

    using OVN::GP::FileFilter;
    FileFilter* componentPresets = *OVN::VLTR::APP::componentPresetsFileGroup();
    ASSERT_NE(componentPresets, nullptr);
    EXPECT_TRUE(FileFilter::accepts("/x/Lead.vtqc", componentPresets));
    EXPECT_FALSE(FileFilter::accepts("/x/Lead.vtqr", componentPresets));
    for (FileFilter** group : {OVN::VLTR::APP::audioFileGroup(), OVN::VLTR::APP::impulseResponseFileGroup(),
                               OVN::VLTR::APP::cabinetIRLoaderFileGroup()})
        EXPECT_TRUE(*group != nullptr && FileFilter::accepts("/x/Room.aiff", *group));
    EXPECT_TRUE(FileFilter::accepts("/x/Room.vtir", *OVN::VLTR::APP::impulseResponseFileGroup()));
    EXPECT_FALSE(FileFilter::accepts("/x/Room.vtir", *OVN::VLTR::APP::cabinetIRLoaderFileGroup()));
    EXPECT_EQ((*OVN::VLTR::APP::cabinetIRLoaderFileGroup())->pluralName(), "Impulse Responses");
    EXPECT_EQ((*OVN::VLTR::APP::impulseResponseFileGroup())->pluralName(), "Impulse Responses");
    EXPECT_TRUE(OVN::GP::FileType::accepts("/x/Song.vtqr", *OVN::VLTR::APP::rackPresetFileType()));

    // Two plug-in requests give two started engines; another code goes to the base.
    OVN::AB::ApplicationRequests::PlugInRequest first{nullptr, OVN::AB::channelConfigurations().back()};
    OVN::AB::ApplicationRequests::PlugInRequest second{nullptr, OVN::AB::channelConfigurations().back()};
    EXPECT_TRUE(application->handleRequest(OVN::AB::ApplicationRequests::kCreatePlugIn, &first));
    EXPECT_TRUE(application->handleRequest(OVN::AB::ApplicationRequests::kCreatePlugIn, &second));
    ASSERT_TRUE(first.plugIn && second.plugIn);
    EXPECT_NE(first.plugIn.get(), second.plugIn.get());
    EXPECT_NE(first.plugIn->instrument(), second.plugIn->instrument());
    // Each instrument owns a preset browser manager made by the application, adopted by the
    // instrument's root database, with the application's preset folders.
    auto* engine = dynamic_cast<OVN::VLTR::AUDIO::VellatoneInstrument*>(first.plugIn->instrument());
    ASSERT_NE(engine, nullptr);
    auto* manager = dynamic_cast<OVN::PM::MGR::VT4BrowserManager*>(engine->browserManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->instrument(), engine);
    EXPECT_EQ(manager->database(), engine->database());
    EXPECT_EQ(manager->userRackPresetsFolder(), application->rackPresetsFolder());
    EXPECT_EQ(manager->userComponentPresetsFolder(), application->componentPresetsFolder());
    EXPECT_EQ(manager->factoryRackPresetsFolder(), OVN::VLTR::APP::factoryRackPresetsFolder().string());
    EXPECT_EQ(engine->browserController(), manager->controller());
    first.plugIn->stop();
    second.plugIn->stop();
    int32_t value = 0;
    EXPECT_FALSE(application->handleEvent(4711, &value, 0));

    // The instruments' services: the user's preset folders, and the quit request that the
    // racks' workers check.
    const std::filesystem::path rackPresets = application->rackPresetsFolder();
    EXPECT_EQ(rackPresets.filename(), "Rack Presets");
    EXPECT_EQ(rackPresets.parent_path().filename(), "Vellatone 7");
    EXPECT_EQ(application->componentPresetsFolder(), OVN::VLTR::APP::userComponentPresetsFolder().string());
    EXPECT_FALSE(application->isApplicationQuitting());
    application->quit();
    EXPECT_TRUE(application->isApplicationQuitting());

    module.stop(true);
    EXPECT_EQ(module.application(), nullptr);
    EXPECT_EQ(OVN::AB::ApplicationRequests::installed(), nullptr);
    EXPECT_FALSE(VellatoneAppModule::librariesInitialized());
    // The kinds are gone from the platform library's tables with the scope.
    EXPECT_EQ(OVN::GP::FileType::builtIn(OVN::GP::FileType::kWavSlot), nullptr);
}

TEST(ContentFolders, ProductNameSitsAtItsBasesDepth)
{
    namespace APP = OVN::VLTR::APP;
    // Documents: maker, "User Content", product; application data: maker, product.
    EXPECT_EQ(APP::userContentFolder().filename(), "Vellatone 7");
    EXPECT_EQ(APP::userContentFolder().parent_path().filename(), "User Content");
    EXPECT_EQ(APP::databaseFolder().parent_path().filename(), "Vellatone 7");
    EXPECT_EQ(APP::databaseFolder().parent_path().parent_path().filename(), "Orvanne");
    EXPECT_EQ(APP::databaseFilePath().filename(), "vt7db");
    EXPECT_EQ(APP::userControllerAssignmentsFilePath().parent_path(), APP::databaseFolder().parent_path());
    EXPECT_EQ(APP::factoryControllerAssignmentsFilePath().parent_path().filename(), "Controller Assignments");
    EXPECT_EQ(APP::cabinetIRLoaderContentFolder(), APP::contentFolder() / "Cabinet IR Loader");
    EXPECT_EQ(APP::userRackPresetsFolder(), APP::userRackPresetsFolder());
}

} // namespace
