#pragma once
// Audio binding of a unit whose DSP D is a convolution engine: it enters the binding into
// its rack's background set while the unit is in the chain (the worker builds D's responses
// there), gives the engine its rack so that a request wakes the worker, and takes the binding
// out of the set before the engine is released. User-interface thread, except
// runBackgroundStep (the rack's background worker).

#include "engine/audio/BackgroundService.h"
#include "engine/audio/Rack.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/database/Rack.h"

namespace OVN::VLTR::COMP {

template <class D>
class ComponentAudioConvolution : public ComponentAudio<D>, public OVN::VLTR::AUDIO::BackgroundService {
public:
    void activate() override
    {
        ComponentAudio<D>::activate();
        this->dsp().setRackDatabase(rackDatabase());
    }
    void deactivate() override
    {
        cancelBackground();
        ComponentAudio<D>::deactivate();
    }
    void startInRack() override
    {
        this->dsp().setRackDatabase(rackDatabase());
        ComponentAudio<D>::startInRack();
    }
    // The unit enters the chain: the worker may wait for the audio thread's hand-over.
    void registerBackgroundWork() override
    {
        this->dsp().setWaitAllowed(true);
        if (OVN::VLTR::AUDIO::Rack* rack = audioRack())
            rack->scheduleBackgroundService(this);
    }
    bool runBackgroundStep() override { return this->dsp().updateImpulseResponse(); }

protected:
    OVN::VLTR::DB::Rack* rackDatabase() const
    {
        Component* owner = this->owner();
        return owner != nullptr ? owner->getRackDatabase() : nullptr;
    }
    OVN::VLTR::AUDIO::Rack* audioRack() const
    {
        OVN::VLTR::DB::Rack* rack = rackDatabase();
        return rack != nullptr ? rack->audioRack() : nullptr;
    }
    void cancelBackground()
    {
        if (OVN::VLTR::AUDIO::Rack* rack = audioRack())
            rack->cancelBackgroundService(this);
    }
};

} // namespace OVN::VLTR::COMP
