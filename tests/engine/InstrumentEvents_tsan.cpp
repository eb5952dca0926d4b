// Controller events posted from other threads while the audio thread renders blocks and the
// user-interface thread runs the idle service: every record that entered the queue is
// dispatched exactly once, whichever thread drains it. Run under ThreadSanitizer as well.

#include "support/EngineTestHost.h"

#include "engine/control/RealTimeControlDatabase.h"
#include "engine/database/Database.h"
#include "engine/database/DatabaseServices.h"
#include "engine/instrument/InstrumentEvent.h"
#include "engine/instrument/VellatoneInstrument.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace AUDIO = OVN::VLTR::AUDIO;
namespace DB = OVN::VLTR::DB;

constexpr int32_t kPosters = 3;
constexpr int32_t kPostsEach = 3000;
constexpr int32_t kIds = kPosters * kPostsEach;

class CountingControl : public DB::RealTimeControlDatabase, public AUDIO::EventReceiver {
public:
    DB::ModulationDatabase* modulationDatabase() override { return nullptr; }
    DB::MacroControlDatabase* controllerDatabase() override { return nullptr; }
    void applyEvent(const AUDIO::Event& event) override
    {
        const int32_t id = event.slot();
        if (id >= 0 && id < kIds)
            seen[size_t(id)].fetch_add(1, std::memory_order_relaxed);
        total.fetch_add(1, std::memory_order_relaxed);
    }
    std::array<std::atomic<int32_t>, kIds> seen{};
    std::atomic<int32_t> total{0};
};

class CountingFactory : public DB::DatabaseFactory {
public:
    std::unique_ptr<DB::RealTimeControlDatabase> newRealTimeControlDatabase() override
    {
        auto control = std::make_unique<CountingControl>();
        last = control.get();
        return control;
    }
    CountingControl* last = nullptr;
};

TEST(InstrumentEventThreads, EveryQueuedRecordIsDispatchedOnce)
{
    CountingFactory factory;
    DB::Database::setFactory(&factory);
    {
        EngineTest::TestHost host(2, 2);
        auto& instrument = host.attachInstrumentOf<AUDIO::VellatoneInstrument>();
        ASSERT_TRUE(host.start());
        host.setHostSampleRate(96000);
        CountingControl& control = *factory.last;

        std::atomic<int32_t> postersDone{0};
        std::vector<std::thread> posters;
        for (int32_t p = 0; p < kPosters; ++p) {
            posters.emplace_back([&, p] {
                for (int32_t i = 0; i < kPostsEach; ++i) {
                    const AUDIO::ABAutomationEvent event(p * kPostsEach + i, 0.5f);
                    instrument.postEvent(AUDIO::InstrumentEventRecord::of(event, 4));
                    if (i % 64 == 0)
                        std::this_thread::yield();
                }
                postersDone.fetch_add(1);
            });
        }
        // The audio thread renders until the posters are done; the idle service runs beside it
        // and takes over the queue whenever it counts the audio thread as stopped.
        std::thread audio([&] {
            EngineTest::HostBuffers in(2, 256), out(2, 256);
            while (postersDone.load() < kPosters)
                host.render(in.data(), out.data(), 256, 96000);
        });
        while (postersDone.load() < kPosters)
            instrument.idle();
        for (auto& poster : posters)
            poster.join();
        audio.join();
        instrument.drainEvents();

        int32_t dispatched = 0;
        for (const auto& count : control.seen) {
            ASSERT_LE(count.load(), 1);
            dispatched += count.load();
        }
        EXPECT_EQ(dispatched, control.total.load());
        EXPECT_GT(dispatched, 0);
    }
    DB::Database::setFactory(nullptr);
}

} // namespace
