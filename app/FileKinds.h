#pragma once
// The program's file kinds and file groups, registered in the platform library's tables at
// start-up in one scope and removed with it at shut-down; the accessors hand the registered
// objects to the dialogs and scanners that use them (null until registered). User-interface
// thread.

namespace OVN::GP {
class FileFilter;
class FileType;
} // namespace OVN::GP

namespace OVN::VLTR::APP {

// Registers every kind and group in a new scope (the platform library must be started).
void registerFileKinds();
// Removes what registerFileKinds registered.
void unregisterFileKinds();

OVN::GP::FileType** rackPresetFileType();
OVN::GP::FileType** mp3FileType();
OVN::GP::FileType** loopFileType();
OVN::GP::FileFilter** rackPresetsFileGroup();
OVN::GP::FileFilter** componentPresetsFileGroup();
OVN::GP::FileFilter** audioFileGroup();
OVN::GP::FileFilter** impulseResponseFileGroup();
OVN::GP::FileFilter** cabinetIRLoaderFileGroup();
OVN::GP::FileFilter** bankFileGroup();

} // namespace OVN::VLTR::APP
