#pragma once
// A worker thread for one owner: the owner's audio-side code calls wake (never blocking) and the
// thread calls the owner's service() once per wake; wakes that arrive while service() runs
// collapse into one further call, so service() catches up with everything pending. start, stop
// and destruction happen on the owner's thread; service() runs on the worker thread.

#include "media/worker/WorkerThread.h"

namespace ovn::vellatone::media {

template <class Owner>
class Worker : public WorkerThread {
public:
    // Owners call start once, after they have set up what service() touches, and stop before
    // they tear it down. measureLoad keeps the smoothed load figure.
    void start(Owner* owner, bool measureLoad = false) { WorkerThread::start(owner, &callService, measureLoad); }

private:
    static void callService(void* owner) { static_cast<Owner*>(owner)->service(); }
};

} // namespace ovn::vellatone::media
