#pragma once
// What the instrument needs of the preset browser: the manager that the instrument owns and
// the browser controller that the manager owns. The preset manager implements both above the
// engine; the instrument reaches them only through these interfaces. The manager is created,
// attached and destroyed on the user-interface thread; the controller's program and bank
// selection is also called on the audio thread and must only try its locks there.

#include "engine/database/DatabaseOwner.h"
#include "engine/instrument/ProgramList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OVN::VLTR::AUDIO {

class VellatoneInstrument;

class BrowserController {
public:
    virtual ~BrowserController() = default;

    // Activates the preset with that program number in the current program list; nothing
    // when the list is busy or holds no such program. Audio thread.
    virtual void activateProgram(int32_t programNumber) = 0;
    // Selects the bank at that position of the bank list; nothing when the list is busy.
    // Audio thread.
    virtual void selectBank(int32_t index) = 0;

    // The program number of the current preset in the current program list; -1 when there
    // is none. Host main thread.
    virtual int32_t currentProgramNumber() { return -1; }
    // The current preset's name; empty when there is none.
    virtual std::string currentPresetName() { return {}; }
    // A copy of the current program list; false (list untouched) when it is busy.
    virtual bool currentProgramList(ProgramList& /*list*/) { return false; }
    // Makes a list restored from a host state chunk the current program list.
    virtual void restoreProgramList(const ProgramList& /*list*/) {}
};

// Linked to the root database (adopted as one of its owners) once the instrument created it.
class BrowserManager : public OVN::VLTR::DB::DatabaseOwner {
public:
    ~BrowserManager() override = default;

    virtual void attachInstrument(VellatoneInstrument* instrument) = 0;
    // Ends the controller's worker before the manager is destroyed.
    virtual void prepareDestroy() = 0;
    // Null while the manager has none.
    virtual BrowserController* browserController() = 0;
    // Loads the preset file at that UTF-8 path into the rack; false when it did not load.
    virtual bool loadPresetFile(const std::string& /*path*/) { return false; }
};

// What the instrument needs of the application: the user's preset folders, the hidden
// test-automation switch and the preset manager's factory. Installed once at start-up;
// without it the instrument runs without browser and with the switch off.
class InstrumentServices {
public:
    virtual ~InstrumentServices() = default;

    // UTF-8 paths.
    virtual std::string rackPresetsFolder() = 0;
    virtual std::string componentPresetsFolder() = 0;
    virtual bool isTestAutomationOn() = 0;
    // May return null.
    virtual std::unique_ptr<BrowserManager> newBrowserManager(const std::string& rackPresetsFolder,
                                                              const std::string& componentPresetsFolder) = 0;
    // Whether the application accepted a quit request (the rack's worker then skips its
    // passes). Any thread.
    virtual bool isApplicationQuitting() { return false; }
};

} // namespace OVN::VLTR::AUDIO
