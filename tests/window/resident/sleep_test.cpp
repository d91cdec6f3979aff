// A resume reported by login1 on a private system bus makes the Today
// refresh due ten seconds later, through the real window build; going to
// sleep, and the same signal from anyone but login1, change nothing.
#include "../system_bus.hpp"
#include "../window_fixture.hpp"
#include "core/dbus.hpp"
#include "window/today/window_entry.hpp"

using namespace quendry;
using namespace std::chrono_literals;

namespace {

class ResidentSleepTest : public test::WindowTest, protected test::SystemBusDaemon {
protected:
    void SetUp() override
    {
        start_bus(env.root());
        ASSERT_FALSE(HasFatalFailure());
        start_mock("logind", core::LOGIN1_NAME);
        ASSERT_FALSE(HasFatalFailure());
        // The window finds the system bus through the environment.
        env.set("DBUS_SYSTEM_BUS_ADDRESS", address_);
        test::WindowTest::SetUp();
    }
    void TearDown() override
    {
        test::WindowTest::TearDown();
        stop();
    }
};

} // namespace

TEST_F(ResidentSleepTest, OnlyAResumeFromLogin1SchedulesTheTodayRefresh)
{
    open();
    auto* today = window::today::today_of(window_);
    ASSERT_NE(today, nullptr);
    auto& state = *today->handle.resident;
    ASSERT_FALSE(state.gate.wake_at);

    // Every PrepareForSleep on the window's own connection, whoever sent
    // it: GDBus hands a message to all subscriptions of a connection at
    // once, so when this one has heard a signal, the window has too.
    auto shared_bus = core::gobj::Ref<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    ASSERT_TRUE(shared_bus);
    auto any_sender = core::prepare_for_sleep_match();
    any_sender.sender.reset();
    int heard = 0;
    auto listener = core::dbus_signal_subscribe(shared_bus.get(), any_sender, [&](const char*, GVariant*) { ++heard; });

    login1_emits(true);
    // Another peer sends the very same resume from its own name.
    auto forger = connect_bus();
    ASSERT_TRUE(forger);
    ASSERT_TRUE(g_dbus_connection_emit_signal(forger.get(), nullptr, "/org/freedesktop/login1",
        "org.freedesktop.login1.Manager", "PrepareForSleep", g_variant_new("(b)", FALSE), nullptr));
    g_dbus_connection_flush_sync(forger.get(), nullptr, nullptr);
    ASSERT_TRUE(test::run_until([&] { return heard == 2; }, 10000));
    EXPECT_FALSE(state.gate.wake_at);

    auto before = state.clock();
    login1_emits(false);
    ASSERT_TRUE(test::run_until([&] { return state.gate.wake_at.has_value(); }, 10000));
    auto after = state.clock();
    EXPECT_GE(*state.gate.wake_at, before + 10s);
    EXPECT_LE(*state.gate.wake_at, after + 10s);
}
