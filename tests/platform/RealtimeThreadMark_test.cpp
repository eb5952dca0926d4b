#include "platform/RealtimeThreadMark.h"

#include <gtest/gtest.h>

#include <thread>

using OVN::GP::RealtimeThreadMark;

TEST(RealtimeThreadMark, BelongsToTheCallingThreadOnly)
{
    EXPECT_FALSE(RealtimeThreadMark::isSet());
    {
        RealtimeThreadMark::Scope mark;
        EXPECT_TRUE(RealtimeThreadMark::isSet());
        bool seenElsewhere = true;
        std::thread other([&] { seenElsewhere = RealtimeThreadMark::isSet(); });
        other.join();
        EXPECT_FALSE(seenElsewhere);
    }
    EXPECT_FALSE(RealtimeThreadMark::isSet());
}
