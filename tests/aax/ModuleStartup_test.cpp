#include "aax/ModuleStartup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

using OVN::AB::ModuleStartup;

class ModuleStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ModuleStartup::setApplicationModule(
            [this] {
                ++starts;
                return startSucceeds;
            },
            [this](bool started) {
                ++stops;
                stoppedAfterStart = started;
            });
    }
    void TearDown() override {
        while (ModuleStartup::startCount() > 0)
            ModuleStartup::shutdown();
        ModuleStartup::release();
        ModuleStartup::setApplicationModule([] { return true; }, [](bool) {});
    }
    int starts = 0;
    int stops = 0;
    bool startSucceeds = true;
    bool stoppedAfterStart = false;
};

TEST_F(ModuleStartupTest, TwoStartsShareOneApplicationUntilTheLastShutdown) {
    EXPECT_TRUE(ModuleStartup::startup());
    EXPECT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(ModuleStartup::startup());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ModuleStartup::startCount(), 2);
    ModuleStartup::shutdown();
    EXPECT_EQ(stops, 0);
    EXPECT_NE(QCoreApplication::instance(), nullptr);
    ModuleStartup::shutdown();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(stoppedAfterStart);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(ModuleStartupTest, FailedStartLeavesTheCountAtZeroAndIsTriedAgain) {
    startSucceeds = false;
    EXPECT_FALSE(ModuleStartup::startup());
    EXPECT_EQ(ModuleStartup::startCount(), 0);
    startSucceeds = true;
    EXPECT_TRUE(ModuleStartup::startup());
    EXPECT_EQ(starts, 2);
    // The earlier attempt's application went with its start object; this one has its own.
    EXPECT_NE(QCoreApplication::instance(), nullptr);
    ModuleStartup::shutdown();
    EXPECT_EQ(ModuleStartup::startCount(), 0);
}

TEST_F(ModuleStartupTest, TheHostKeepsItsNumericLocale) {
    // The environment asks for another numeric locale than the host runs with; the Qt
    // application the start makes must not switch the host's numbers to it.
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "POSIX"), nullptr);
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(ModuleStartup::startup());
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
    EXPECT_EQ(QCoreApplication::applicationName(), "Vellatone 7");
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_PluginApplication));
    ModuleStartup::shutdown();
    unsetenv("LC_ALL");
}

} // namespace
