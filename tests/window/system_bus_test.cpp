// A private system bus with python-dbusmock services: login1 (logind) and
// the power profiles daemon; signals are heard only from their own sender.
#include "core/dbus.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/notifier.hpp"
#include "window/ui_glue/window_signals.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

using namespace quendry;
using core::gobj::Ref;

namespace {

class PrivateSystemBus : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        auto config = env.root() / "system-bus.conf";
        test::write_file(config,
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:tmpdir=)"
                + env.root().string() + R"(</listen>
<auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>)");
        std::string config_arg = "--config-file=" + config.string();
        const char* daemon_argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--print-address=1", nullptr};
        int out = -1;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(daemon_argv), nullptr, G_SPAWN_SEARCH_PATH,
            nullptr, nullptr, &daemon_, nullptr, &out, nullptr, nullptr));
        std::string address;
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n')
            address += c;
        close(out);
        ASSERT_FALSE(address.empty());
        address_ = address;

        bus_ = connect_bus();
        ASSERT_TRUE(bus_);
    }

    void start_mock(const char* template_name, const char* name, const char* parameters = "{}")
    {
        std::string env_arg = "DBUS_SYSTEM_BUS_ADDRESS=" + address_;
        const char* mock_argv[] = {"env", env_arg.c_str(), "python3", "-m", "dbusmock", "--system", "--template",
            template_name, "--parameters", parameters, nullptr};
        ASSERT_TRUE(g_spawn_async(
            nullptr, const_cast<char**>(mock_argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &mock_, nullptr));
        ASSERT_TRUE(test::run_until([&] { return has_owner(name); }, 15000)) << template_name << " did not appear";
    }

    void TearDown() override
    {
        if (mock_ > 0) kill(mock_, SIGTERM), waitpid(mock_, nullptr, 0);
        if (daemon_ > 0) kill(daemon_, SIGTERM), waitpid(daemon_, nullptr, 0);
    }

    Ref<GDBusConnection> connect_bus()
    {
        return Ref<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(address_.c_str(),
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr));
    }

    bool has_owner(const char* name)
    {
        GVariant* reply = g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned;
    }

    // Asks the mock to emit PrepareForSleep as login1.
    void login1_emits(bool sleeping)
    {
        GVariant* args = g_variant_new_parsed("[<%b>]", sleeping);
        GVariant* reply = g_dbus_connection_call_sync(bus_.get(), core::LOGIN1_NAME, "/org/freedesktop/login1",
            "org.freedesktop.DBus.Mock", "EmitSignal",
            g_variant_new("(sss@av)", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", args), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        ASSERT_NE(reply, nullptr);
        g_variant_unref(reply);
    }

    std::string address_;
    GPid daemon_ = 0;
    GPid mock_ = 0;
    Ref<GDBusConnection> bus_;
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
    ASSERT_TRUE(test::run_until([&] { return !heard.empty(); }));
    test::settle(200);
    EXPECT_EQ(heard, (std::vector<std::optional<bool>> {false}));

    login1_emits(true);
    ASSERT_TRUE(test::run_until([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1], true);
    // Only the resume from login1 schedules the refresh.
    EXPECT_EQ(wake_refreshes, 1);

    subscription.reset();
    login1_emits(false);
    test::settle(200);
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
