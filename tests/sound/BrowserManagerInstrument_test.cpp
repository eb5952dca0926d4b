// The instrument owns one browser manager: created from the application's services with the
// user's preset folders at initialisation, told its instrument, adopted by the root database
// (which connects the instrument's host notices to the controller), and shut down before it is
// deleted with the instrument.
#include "support/SoundDbFixture.h"

#include "engine/database/Database.h"
#include "engine/instrument/BrowserManager.h"
#include "engine/instrument/VellatoneInstrument.h"
#include "sound/browser/VT4BrowserController.h"
#include "sound/presets/VT4BrowserManager.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoSubscriber.h"

#include <memory>
#include <string>

namespace AUDIO = OVN::VLTR::AUDIO;
using OVN::PM::MGR::VT4BrowserManager;

namespace {

struct Watch {
    std::string folders;
    VT4BrowserManager* manager = nullptr;
    int prepareDestroyCalls = 0;
    int destroyed = 0;
    bool workerRunningAtShutdown = true;
};

class WatchedManager : public VT4BrowserManager {
public:
    WatchedManager(const std::string& rack, const std::string& components, Watch& watch)
        : VT4BrowserManager(rack, components), m_watch(watch)
    {
    }
    ~WatchedManager() override { ++m_watch.destroyed; }
    void prepareDestroy() override
    {
        ++m_watch.prepareDestroyCalls;
        VT4BrowserManager::prepareDestroy();
        m_watch.workerRunningAtShutdown = controller()->isWorkerRunning();
    }

private:
    Watch& m_watch;
};

class Services : public AUDIO::InstrumentServices {
public:
    explicit Services(Watch& watch) : m_watch(watch) {}
    std::string rackPresetsFolder() override { return "/user/Rack Presets"; }
    std::string componentPresetsFolder() override { return "/user/Component Presets"; }
    bool isTestAutomationOn() override { return false; }
    std::unique_ptr<AUDIO::BrowserManager> newBrowserManager(const std::string& rack, const std::string& components) override
    {
        m_watch.folders = rack + "|" + components;
        auto manager = std::make_unique<WatchedManager>(rack, components, m_watch);
        m_watch.manager = manager.get();
        return manager;
    }

private:
    Watch& m_watch;
};

class RootSubscriber : public OVN::PM::UndoSubscriber {
public:
    OVN::PM::UndoBuffer* undoBuffer() override { return &buffer; }
    OVN::PM::UndoBuffer buffer;
};

class InstrumentBrowser : public vt_test::SoundDbTest {};

} // namespace

TEST_F(InstrumentBrowser, InstrumentCreatesAttachesAndShutsDownItsManager)
{
    ASSERT_TRUE(open() || OVN::DB::Database::instance().isOpen());
    Watch watch;
    Services services(watch);
    AUDIO::VellatoneInstrument::setServices(&services);
    RootSubscriber subscriber;
    {
        AUDIO::VellatoneInstrument instrument(&subscriber);
        ASSERT_TRUE(instrument.initialize());
        ASSERT_NE(watch.manager, nullptr);
        EXPECT_EQ(watch.folders, "/user/Rack Presets|/user/Component Presets");
        VT4BrowserManager& manager = *watch.manager;
        EXPECT_EQ(instrument.browserManager(), &manager);
        EXPECT_EQ(manager.instrument(), &instrument);
        EXPECT_EQ(manager.database(), instrument.database()) << "adopted by the root database";
        EXPECT_EQ(instrument.browserController(), manager.controller());
        EXPECT_EQ(manager.controller()->browserManager(), &manager);
        EXPECT_EQ(manager.userRackPresetsFolder(), "/user/Rack Presets");
        EXPECT_EQ(manager.userComponentPresetsFolder(), "/user/Component Presets");
        EXPECT_FALSE(manager.importFlag() || manager.fileInfoFlag() || manager.saveFlag());
        // The controller's change notice reaches the instrument's three host notices.
        EXPECT_EQ(manager.controller()->activePresetChanged.slotCount(), 3u);
        manager.controller()->activePresetChanged.emit(5);

        manager.controller()->startWorker();
        EXPECT_EQ(watch.prepareDestroyCalls, 0);
    }
    EXPECT_EQ(watch.prepareDestroyCalls, 1);
    EXPECT_FALSE(watch.workerRunningAtShutdown);
    EXPECT_EQ(watch.destroyed, 1);
    AUDIO::VellatoneInstrument::setServices(nullptr);
}
