#pragma once
// What the rack units ask of a modulation database: the sources it knows and the reset of
// the modulation a source has left on its targets. registerSource and unregisterSource run on
// the user-interface thread and wait for the database's lock; resetTargetsOfSource also runs
// on the audio thread (a unit switched off by host automation) and only tries the lock,
// doing nothing when it is busy.

namespace OVN::VLTR::COMP {
class ModulationSource;
}

namespace OVN::VLTR::DB {

class ModulationDatabase {
public:
    virtual ~ModulationDatabase() = default;

    // Adds the source once; removes it when present.
    virtual void registerSource(OVN::VLTR::COMP::ModulationSource* source) = 0;
    virtual void unregisterSource(OVN::VLTR::COMP::ModulationSource* source) = 0;
    // Sets the modulation offset of every parameter the source modulates to 0.
    virtual void resetTargetsOfSource(OVN::VLTR::COMP::ModulationSource* source) = 0;
};

} // namespace OVN::VLTR::DB
