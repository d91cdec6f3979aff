// A private system bus with python-dbusmock services: login1 (logind) and
// the power profiles daemon; signals are heard only from their own sender.
#include "core/dbus.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "system_bus.hpp"
#include "window/notifier.hpp"
#include "window/ui_glue/window_signals.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using core::gobj::Ref;

namespace {

class PrivateSystemBus : public test::IsolatedTest, protected test::SystemBusDaemon {
protected:
    void SetUp() override { start_bus(env.root()); }
    void TearDown() override { stop(); }
};

} // namespace

TEST_F(PrivateSystemBus, PrepareForSleepIsHeardOnlyFromLogin1)
{
    start_mock("logind", core::LOGIN1_NAME);
    int wake_refreshes = 0;
    auto wake = window::ui_glue::subscribe_prepare_for_sleep(bus_.get(), [&] { ++wake_refreshes; });
    std::vector<std::optional<bool>> heard;
    auto subscription = core::dbus_signal_subscribe(bus_.get(), core::prepare_for_sleep_match(),
        [&](const char*, GVariant* parameters) { heard.push_back(core::prepare_for_sleep_value(parameters)); });
    ASSERT_TRUE(subscription);

    // Another peer sends the very same signal from its own name.
    auto forger = connect_bus();
    ASSERT_TRUE(forger);
    ASSERT_TRUE(g_dbus_connection_emit_signal(forger.get(), nullptr, "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "PrepareForSleep", g_variant_new("(b)", FALSE), nullptr));
    g_dbus_connection_flush_sync(forger.get(), nullptr, nullptr);

    login1_emits(false);
    // The forged signal went through the bus before login1 was asked to
    // send its own, so it has been dispatched, or dropped, by now.
    ASSERT_TRUE(test::run_until([&] { return !heard.empty(); }));
    test::drain_pending();
    EXPECT_EQ(heard, (std::vector<std::optional<bool>> {false}));

    login1_emits(true);
    ASSERT_TRUE(test::run_until([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1], true);
    // Only the resume from login1 schedules the refresh.
    EXPECT_EQ(wake_refreshes, 1);

    subscription.reset();
    login1_emits(false);
    // The other subscription hears the same message.
    ASSERT_TRUE(test::run_until([&] { return wake_refreshes == 2; }));
    test::drain_pending();
    EXPECT_EQ(heard.size(), 2u);
}

TEST(PrepareForSleepValue, OnlyABooleanFirstArgumentCounts)
{
    auto value = [](GVariant* parameters) {
        GVariant* held = g_variant_ref_sink(parameters);
        auto result = core::prepare_for_sleep_value(held);
        g_variant_unref(held);
        return result;
    };
    EXPECT_EQ(value(g_variant_new("(b)", FALSE)), false);
    EXPECT_EQ(value(g_variant_new("(b)", TRUE)), true);
    EXPECT_EQ(value(g_variant_new("(s)", "false")), std::nullopt);
    EXPECT_EQ(value(g_variant_new("()")), std::nullopt);
    EXPECT_EQ(core::prepare_for_sleep_value(nullptr), std::nullopt);
}

TEST_F(PrivateSystemBus, PowerSaverProbeAsksTheSystemEachTime)
{
    EXPECT_FALSE(window::null_power_probe()->power_saver_enabled());

    start_mock(
        "upower_power_profiles_daemon", "org.freedesktop.UPower.PowerProfiles", R"({"ActiveProfile": "power-saver"})");
    // The monitor finds the system bus through the environment.
    env.set("DBUS_SYSTEM_BUS_ADDRESS", address_);
    auto monitor = Ref<GPowerProfileMonitor>::adopt(g_power_profile_monitor_dup_default());
    ASSERT_TRUE(monitor);
    auto probe = window::power_profile_probe(monitor);
    EXPECT_TRUE(test::run_until([&] { return probe->power_saver_enabled(); }));

    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.UPower.PowerProfiles",
        "/org/freedesktop/UPower/PowerProfiles", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new(
            "(ssv)", "org.freedesktop.UPower.PowerProfiles", "ActiveProfile", g_variant_new_string("balanced")),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    EXPECT_TRUE(test::run_until([&] { return !probe->power_saver_enabled(); }));
}
