// The legacy vocabulary is filled on first use; threads that meet at that first use all see
// the filled sets.

#include "sound/info/LegacyVocabulary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(LegacyVocabularyThreads, FirstUseFromManyThreadsSeesFilledSets)
{
    std::atomic<bool> go{false};
    std::atomic<int> complete{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            OVN::PM::PRS::fillLegacyVocabulary();
            const auto& vocabulary = OVN::PM::PRS::legacyVocabulary();
            if (vocabulary.genres.size() == 18 && vocabulary.effectArticulations.count("Lead") == 1)
                complete.fetch_add(1);
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(complete.load(), 8);
}
