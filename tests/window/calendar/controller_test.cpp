/*
 * Exercises the calendar page's controller against a scripted fake HTTP API, with a fixed clock
 * and the controller ticked by the test rather than by a timer. The fixture builds the page
 * widgets, scripts one agenda reply and creates the controller. Each test fills the shared
 * credential cell to sign in, calls on_shown or on_refresh, then ticks until the state stops
 * loading before it reads any widget. Tests count the requests on the fake API to tell a fresh
 * fetch from a local re-render, which switches or this computer's published events can cause. One
 * test saves a screenshot of each visible state, and the last one drives the controller's pump
 * through a held ticker.
 */
#include "../window_fixture.hpp"
#include "support/fake_api.hpp"
#include "support/held_ticker.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/calendar/controller.hpp"
#include "window/localsource/view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quendry::window::calendar {
namespace {

using namespace std::chrono;

// The real controller against the fake API, ticked by hand.
class CalendarControllerTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        // Local time is pinned to UTC so that times and day boundaries derived from the fixed
        // clock come out the same on every host.
        env.set("TZ", "UTC");
        adw_init();
        // The reply is scripted before the controller exists; tests that need another answer
        // script again before they trigger the next fetch.
        script(200, test::api_fixture("calendar/busy-week.json"));
        page = build_page(localsource::build_calendars_box().root.get());
        // The clock always reports 2026-12-08 08:00 UTC, and the query window checked in the first
        // test is derived from it.
        controller = init_controller(
            nullptr, page, api.base_url(), credential, local,
            [] { return core::UtcInstant(sys_days(2026y / 12 / 8) + 8h); }, false);
        ASSERT_TRUE(controller);
    }
    // Stops the controller while the fixture's page, cells and fake API still exist.
    void TearDown() override { controller->stop(); }

    // Replaces the status and body that the fake API returns for every later agenda GET.
    void script(int status, std::string body)
    {
        api.script("GET", "/device/calendar/agenda", test::Script {.status = status, .body = std::move(body)});
    }
    // Signing in is only a matter of filling the shared credential cell; the controller sees the
    // change at its next on_shown or tick.
    void sign_in() { *credential = core::SecretString("cred-1"); }
    // A finished response reaches the state and the view only through tick, so this keeps ticking
    // until loading ends. It returns false if the state never settles, which is why callers ASSERT
    // on it.
    bool wait_applied()
    {
        return test::run_until(
            [&] {
                controller->tick();
                return !controller->state().loading();
            },
            10000);
    }
    // Switch rows are a subclass of action rows, so they are skipped here and only agenda entries
    // and notices are left, in widget order.
    std::vector<std::string> row_titles(GtkWidget* root) const
    {
        std::vector<std::string> titles;
        for (auto* row : test::find_all(root, ADW_TYPE_ACTION_ROW)) {
            if (ADW_IS_SWITCH_ROW(row)) continue;
            titles.emplace_back(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)));
        }
        return titles;
    }
    bool shows(std::string_view title) const
    {
        auto titles = row_titles(GTK_WIDGET(page.agenda.agenda_box.get()));
        return std::ranges::find(titles, title) != titles.end();
    }
    // The calendar switches in list order; tests rely on index 0 being Work and index 1 being
    // Home.
    std::vector<AdwSwitchRow*> switches() const
    {
        std::vector<AdwSwitchRow*> rows;
        for (auto* row : test::find_all(GTK_WIDGET(page.agenda.calendars_list.get()), ADW_TYPE_SWITCH_ROW)) {
            rows.push_back(ADW_SWITCH_ROW(row));
        }
        return rows;
    }
    std::string caption() const { return gtk_label_get_text(page.agenda.caption.get()); }
    bool refresh_enabled() const { return g_action_get_enabled(G_ACTION(page.refresh.get())); }

    test::FakeApi api;
    // The credential and local cells are shared with the controller, so the tests change its
    // inputs by writing to them directly.
    CredentialCell credential = page::common::new_credential_cell();
    page::calendar::LocalAgendaCell local = std::make_shared<page::calendar::LocalAgenda>();
    CalendarPage page;
    std::shared_ptr<CalendarController> controller;
};

TEST_F(CalendarControllerTest, LoadsOnceShownAndRendersTheAgenda)
{
    // With nobody signed in, neither a tick nor a showing sends a request.
    controller->tick();
    controller->on_shown();
    EXPECT_EQ(api.requests().size(), 0u); // nobody signed in
    EXPECT_FALSE(refresh_enabled());
    // The agenda box holds its three list boxes even before any data has arrived.
    EXPECT_EQ(test::find_all(GTK_WIDGET(page.agenda.agenda_box.get()), GTK_TYPE_LIST_BOX).size(), 3u);

    sign_in();
    controller->on_shown();
    controller->on_shown(); // a second showing while loading asks nothing more
    ASSERT_TRUE(wait_applied());
    ASSERT_EQ(api.requests().size(), 1u);
    // The window starts seven days before the fixed 2026-12-08 clock, which matches "from a week
    // ago" in the caption.
    EXPECT_EQ(api.last_request()->query, "from=2026-12-01&to=2027-01-23");
    EXPECT_TRUE(refresh_enabled());
    EXPECT_TRUE(shows("Stand-up · repeats"));
    EXPECT_TRUE(shows("Untitled event"));
    // The seven events and three calendars come from the busy-week fixture.
    EXPECT_EQ(caption(), "Seven weeks, from a week ago. 7 events, 3 calendars. Times in this computer's time zone.");
    ASSERT_EQ(switches().size(), 3u);
    // A calendar with no events in the window still gets a switch, and its subtitle says that it
    // is empty.
    EXPECT_STREQ(adw_action_row_get_subtitle(ADW_ACTION_ROW(switches()[2])), "Nothing in this stretch.");
    EXPECT_FALSE(adw_banner_get_revealed(page.agenda.banner.get()));
    EXPECT_EQ(test::visible(page.rhythm.stack.get()), "field");
    // After a successful load, showing the page again does not fetch again.
    controller->on_shown();
    EXPECT_EQ(api.requests().size(), 1u);
}

TEST_F(CalendarControllerTest, ASwitchHidesAtOnceAndSurvivesARefresh)
{
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    // Turning a switch off is handled from the data already held: the next tick re-renders with no
    // request, and the caption count drops from 7 to 3.
    adw_switch_row_set_active(switches()[0], FALSE); // Work
    controller->tick();
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_FALSE(shows("Stand-up · repeats"));
    EXPECT_TRUE(shows("Late call"));
    EXPECT_EQ(caption(), "Seven weeks, from a week ago. 3 events, 3 calendars. Times in this computer's time zone.");
    ASSERT_EQ(switches().size(), 3u);
    EXPECT_FALSE(adw_switch_row_get_active(switches()[0]));

    // The new response must not undo the user's choice, so the switch stays off and its events
    // stay hidden.
    controller->on_refresh();
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(api.requests().size(), 2u);
    EXPECT_FALSE(shows("Stand-up · repeats"));
    EXPECT_FALSE(adw_switch_row_get_active(switches()[0]));

    // When every calendar is off, the agenda holds only the hint row.
    adw_switch_row_set_active(switches()[1], FALSE); // Home too
    adw_switch_row_set_active(switches()[2], FALSE);
    controller->tick();
    EXPECT_EQ(row_titles(GTK_WIDGET(page.agenda.agenda_box.get())),
        std::vector<std::string> {"Nothing is shown. Tick a calendar to bring it back."});
}

TEST_F(CalendarControllerTest, LocalEventsRenderWithoutARequest)
{
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    // The tuple holds a date, a time, a title, a calendar label and a flag; it is merged at the
    // next tick with no request.
    local->publish({{"2026-12-08", "09:00", "Dentist at home", "Mine · On this computer", false}});
    controller->tick();
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_TRUE(shows("Dentist at home"));
}

TEST_F(CalendarControllerTest, FailureKeepsTheWindowAndSignOutForgetsIt)
{
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    adw_switch_row_set_active(switches()[0], FALSE);
    // The refresh fails with 401 after a good load, while Work is switched off.
    script(401, R"({"detail":"revoked"})");
    controller->on_refresh();
    ASSERT_TRUE(wait_applied());
    // The status is Failed, but the previous answer stays on screen under a banner.
    EXPECT_EQ(controller->state().status(), page::calendar::FetchStatus::Failed);
    EXPECT_TRUE(adw_banner_get_revealed(page.agenda.banner.get()));
    EXPECT_STREQ(adw_banner_get_title(page.agenda.banner.get()), "This is the last answer Quendry got. Try Refresh.");
    EXPECT_TRUE(shows("Late call"));
    EXPECT_TRUE(credential->has_value()); // the page never signs anyone out

    // Clearing the credential and ticking drops the key, the data, the switches, the caption and
    // the refresh action together.
    credential->reset();
    controller->tick();
    EXPECT_TRUE(controller->state().key().empty());
    EXPECT_FALSE(controller->state().data());
    EXPECT_TRUE(switches().empty());
    EXPECT_EQ(caption(), "");
    EXPECT_FALSE(refresh_enabled());
}

TEST_F(CalendarControllerTest, NoCalendarsAndAFailureWithoutWindow)
{
    sign_in();
    // The very first load fails, so there is no earlier answer to keep; the banner wording differs
    // and the rhythm view shows its empty child.
    script(500, R"({"detail":"busy"})");
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    EXPECT_STREQ(adw_banner_get_title(page.agenda.banner.get()), "Quendry could not load your diary.");
    EXPECT_EQ(test::visible(page.rhythm.stack.get()), "empty");
    // An answer that lists no calendars selects the no_calendars child and hides the banner left
    // by the failure.
    script(200, test::api_fixture("calendar/no-calendars.json"));
    controller->on_refresh();
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(test::visible(page.agenda.stack.get()), "no_calendars");
    EXPECT_FALSE(adw_banner_get_revealed(page.agenda.banner.get()));
}

TEST_F(CalendarControllerTest, ATruncatedWindowCarriesBothNotices)
{
    sign_in();
    script(200, test::api_fixture("calendar/truncated.json"));
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    auto titles = row_titles(GTK_WIDGET(page.agenda.agenda_box.get()));
    ASSERT_GE(titles.size(), 2u);
    // The two notices come before the events: 2 notice rows plus 500 event rows make 502.
    EXPECT_EQ(titles[0], "This stretch holds more events than one page can carry; the later weeks are not shown.");
    EXPECT_EQ(titles[1], "Showing the first 500 events of this stretch.");
    EXPECT_EQ(titles.size(), 502u);
}

} // namespace
} // namespace quendry::window::calendar

namespace quendry::window::calendar {
namespace {

// The page in a real window, for the eye: every state a person sees.
TEST_F(CalendarControllerTest, Screenshots)
{
    auto* window = adw_window_new();
    auto* nav = adw_navigation_view_new();
    adw_navigation_view_add(ADW_NAVIGATION_VIEW(nav), page.page.get());
    adw_window_set_content(ADW_WINDOW(window), nav);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
    gtk_window_present(GTK_WINDOW(window));
    // The widgets have to be mapped before any frame or screenshot can be taken.
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(page.agenda.root.get())); }, 10000));
    // Ticking first applies any pending view change, so each shot shows the state reached by the
    // steps before it.
    auto shot = [&](const char* name) {
        controller->tick();
        EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window)));
        EXPECT_FALSE(test::save_screenshot(window, name).empty());
    };
    shot("calendar-placeholder");

    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    shot("calendar-agenda");
    // Switches to the rhythm canvas for one shot, then back, so that later shots show the agenda.
    adw_view_stack_set_visible_child_name(page.canvases.get(), "rhythm");
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(page.rhythm.root.get())); }, 10000));
    shot("calendar-rhythm");
    adw_view_stack_set_visible_child_name(page.canvases.get(), "agenda");

    for (auto* row : switches())
        adw_switch_row_set_active(row, FALSE);
    shot("calendar-all-hidden");
    // The switches are restored before the failing refresh, so the kept-answer shot shows every
    // calendar.
    for (auto* row : switches())
        adw_switch_row_set_active(row, TRUE);

    script(500, R"({"detail":"busy"})");
    controller->on_refresh();
    ASSERT_TRUE(wait_applied());
    shot("calendar-failed-kept");

    script(200, test::api_fixture("calendar/quiet.json"));
    controller->on_refresh();
    ASSERT_TRUE(wait_applied());
    shot("calendar-quiet");

    script(200, test::api_fixture("calendar/no-calendars.json"));
    controller->on_refresh();
    ASSERT_TRUE(wait_applied());
    shot("calendar-no-calendars");
    gtk_window_destroy(GTK_WINDOW(window));
}

TEST_F(CalendarControllerTest, WhatNoRequestFollowsStillReachesTheViewAtTheNextTick)
{
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    test::HeldTicker timers;
    // With the held ticker, the test decides when the timer fires. Right after a load nothing is
    // pending, so firing leaves no timer attached.
    controller->start_pump(timers.ticker());
    timers.fire();
    ASSERT_EQ(timers.attached(), 0u) << "loaded and quiet: no timer";

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> rendered;
    };
    const Case cases[] = {
        {"a calendar switched off", [&] { adw_switch_row_set_active(switches()[0], FALSE); },
            [&] { return !shows("Stand-up · repeats"); }},
        {"this computer's events published",
            [&] { local->publish({{"2026-12-08", "09:00", "Dentist at home", "Mine · On this computer", false}}); },
            [&] { return shows("Dentist at home"); }},
    };
    // Each action changes only local inputs. Nothing renders until the timer fires, exactly one
    // timer gets attached, and after it fires the change is visible and the timer is gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_FALSE(c.rendered());
        EXPECT_EQ(timers.attached(), 1u);
        timers.fire();
        EXPECT_TRUE(c.rendered());
        EXPECT_EQ(timers.attached(), 0u);
    }
    // Neither change sent a request; both were served from the answer already held.
    EXPECT_EQ(api.requests().size(), 1u);
    // Stopped while timers is still in scope, before the fixture stops the controller again in
    // TearDown.
    controller->stop();
}

} // namespace
} // namespace quendry::window::calendar
