// The shell's pages while nobody asks anything of them: each result pump
// leaves the main loop once its answer is applied, a new fetch brings it
// back, and a sign-out while no pump is attached still resets every page.
#include "core/live_timers.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/metric/window_entry.hpp"
#include "window/money/window_entry.hpp"
#include "window/pages.hpp"
#include "window/people/window_entry.hpp"
#include "window/places/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quendry::window {
namespace {

using core::gobj::live_timeouts;
using test::run_until;

class PumpsTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        struct Answer {
            const char* method;
            const char* path;
            const char* fixture;
        };
        for (const auto& [method, path, fixture] : std::vector<Answer> {
                 {"GET", "/device/profile", "profile-complete.json"},
                 {"GET", "/device/money/overview", "money/overview-negative.json"},
                 {"GET", "/device/places/overview", "places/full.json"},
                 {"POST", "/device/people/directory", "people/directory.json"},
                 {"GET", "/device/people/sources", "people/sources.json"},
                 {"GET", "/device/data", "metric/data-mixed.json"},
             }) {
            api.script(method, path, test::Script {.body = test::api_fixture(fixture)});
        }
    }

    template <typename State> State* state(const char* id)
    {
        auto* slot = slot_for_destination(*handles()->pages, id);
        return slot ? page_state<State>(*slot) : nullptr;
    }
    std::size_t asked(const char* path) const
    {
        std::size_t count = 0;
        for (const auto& r : api.requests())
            count += r.path == path;
        return count;
    }

    test::FakeApi api;
};

TEST_F(PumpsTest, PumpsLeaveOnceTheirAnswersAreAppliedAndASignOutStillResetsEveryPage)
{
    open(1024, 760);
    auto* money = state<money::MoneyWindow>("money");
    auto* places = state<places::PlacesWindow>("map");
    auto* people = state<people::PeopleWindow>("people");
    auto* metric = state<metric::MetricWindow>("data");
    ASSERT_TRUE(money && places && people && metric);
    ASSERT_TRUE(money->controllers.overview && places->controller && people->controllers.directory
        && metric->controllers.ledger);

    struct Page {
        const char* action;
        std::function<bool()> loaded;
    };
    const std::vector<Page> pages = {
        {"win.nav-map", [&] { return places->controller->state().has_data(); }},
        {"win.nav-people", [&] { return people->controllers.directory->fetch().slot().has_data(); }},
        {"win.nav-data", [&] { return metric->controllers.ledger->fetch().slot().has_data(); }},
        {"win.nav-money", [&] { return money->controllers.overview->fetch().slot().has_data(); }},
    };
    *handles()->context->credential = core::SecretString("device-cred");
    for (const auto& page : pages) {
        SCOPED_TRACE(page.action);
        ASSERT_TRUE(activate(page.action));
        ASSERT_TRUE(run_until(page.loaded, 20000));
    }
    // Money is on screen; every answer is in. No pump is left, nor any
    // other timer: nothing here has a schedule.
    ASSERT_TRUE(run_until([] { return live_timeouts() == 0; }, 20000)) << live_timeouts() << " timers left";
    EXPECT_TRUE(g_action_get_enabled(G_ACTION(money->page.refresh.get())));

    // A refresh brings Money's pump back until its answer is applied.
    ASSERT_TRUE(activate("win.refresh-money"));
    EXPECT_GT(live_timeouts(), 0u);
    ASSERT_TRUE(run_until([&] { return asked("/device/money/overview") == 2 && live_timeouts() == 0; }, 20000));
    EXPECT_TRUE(money->controllers.overview->fetch().slot().has_data());

    // Signed out with nothing attached: every page still follows.
    handles()->context->credential->reset();
    handles()->context->epoch->fetch_add(1);
    ASSERT_TRUE(run_until(
        [&] {
            for (const auto& page : pages)
                if (page.loaded()) return false;
            return true;
        },
        20000));
    ASSERT_TRUE(run_until([&] { return !g_action_get_enabled(G_ACTION(money->page.refresh.get())); }, 20000));
    EXPECT_TRUE(run_until([] { return live_timeouts() == 0; }, 20000)) << live_timeouts() << " timers left";
}

} // namespace
} // namespace quendry::window
