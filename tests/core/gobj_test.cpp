/*
 * Tests the GObject helpers: Ref ownership and WeakRef liveness, timeouts held through a returned
 * handle, signal handlers whose callable lives as long as the object, and SignalConnection
 * disconnecting when it leaves scope. Timer tests drive the default main context themselves, since
 * nothing else runs it here.
 */
#include "core/gobj.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace quendry::core::gobj;

namespace {

bool is_alive(const WeakRef<GObject>& weak)
{
    // The strong reference from upgrade lives only for this expression, so checking liveness never
    // keeps the object alive.
    return static_cast<bool>(weak.upgrade());
}

void spin(int ms)
{
    // Monotonic time is in microseconds, so spin(30) runs non-blocking iterations for 30000 µs.
    gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end)
        g_main_context_iteration(nullptr, FALSE);
}

} // namespace

TEST(Gobj, RefAdoptsRetainsAndReleases)
{
    WeakRef<GObject> weak;
    {
        auto ref = Ref<GObject>::adopt(G_OBJECT(g_simple_action_new("a", nullptr)));
        weak = WeakRef<GObject>(ref.get());
        auto copy = ref;
        auto retained = Ref<GObject>::retain(ref.get());
        // Both copy and retained still hold references, so the object must survive this reset and
        // die only when the scope ends.
        ref.reset();
        EXPECT_TRUE(is_alive(weak));
    }
    EXPECT_FALSE(is_alive(weak));
}

TEST(Gobj, SourceIdEndsItsTimerAndToleratesAFinishedOne)
{
    int repeating = 0;
    {
        auto timer = add_timeout(1, [&] {
            ++repeating;
            return true;
        });
        // A 1 ms repeating timer fires several times in 30 ms; leaving the scope drops the handle,
        // and the second spin proves no further runs.
        spin(30);
    }
    int seen = repeating;
    EXPECT_GT(seen, 0);
    spin(30);
    EXPECT_EQ(repeating, seen);

    int once = 0;
    auto one_shot = add_timeout(1, [&] {
        ++once;
        return false;
    });
    spin(30);
    EXPECT_EQ(once, 1);
    // The callback returned false, which ends the timeout; the test expects the handle to then
    // test false.
    EXPECT_FALSE(one_shot);
    one_shot.reset(); // already gone: no warning, no crash
}

TEST(Gobj, ConnectedCallableIsFreedWithTheObject)
{
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
        auto action = Ref<GSimpleAction>::adopt(g_simple_action_new("go", nullptr));
        connect<void(GSimpleAction*, GVariant*)>(
            action.get(), "activate", [token](GSimpleAction*, GVariant*) { ++*token; });
        g_action_activate(G_ACTION(action.get()), nullptr);
        EXPECT_EQ(*token, 1);
        // Now the connected callable holds the only copy of token, so watch expires only when the
        // action itself is destroyed.
        token.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Gobj, SignalConnectionDisconnectsAtScopeEnd)
{
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new("go", nullptr));
    int calls = 0;
    {
        SignalConnection conn(G_OBJECT(action.get()),
            connect<void(GSimpleAction*, GVariant*)>(
                action.get(), "activate", [&](GSimpleAction*, GVariant*) { ++calls; }));
        g_action_activate(G_ACTION(action.get()), nullptr);
    }
    g_action_activate(G_ACTION(action.get()), nullptr);
    // Only the activation inside the scope counts; the one after SignalConnection is gone reaches
    // no handler.
    EXPECT_EQ(calls, 1);
}
